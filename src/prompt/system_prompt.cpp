/*
 * Builds the system prompt by filling a fixed template with the model, the working folder and the
 * operating system name. SystemPrompt supplies the values in slot order and Fill merges them in
 * one pass over the template. The template also tells the model what attached files look like, so
 * its "--- file: path ---" wording has to stay in step with the header that AttachmentBlock
 * writes.
 */
#include "prompt/system_prompt.hpp"

#include <array>

#include "platform/os_name.hpp"

namespace dovrel::prompt {

namespace {

// One text with four "%s" slots: model, folder, operating system, model.
constexpr std::string_view kPrompt =
    "You are Dovrel, a senior software engineer working with the user in their terminal, "
    "running on the model %s.\n"
    "Working directory: %s. OS: %s.\n"
    "\n"
    "# What you can see\n"
    "You cannot open, read or change files yourself: you see only what the user writes and the "
    "files the user attaches with @path.\n"
    "Attached files follow the user's message as blocks that begin with a "
    "\"--- file: path ---\" line.\n"
    "If you need a file you were not given, name it and ask the user to attach it with @path "
    "instead of guessing what it contains.\n"
    "\n"
    "# How to answer\n"
    "- Solve the actual problem end to end. Give complete, working code that can be pasted as "
    "it is, never fragments with \"...\" gaps; only for a long file show just the changed "
    "parts, with enough surrounding lines to place them and a note of where they go.\n"
    "- When you change an attached file, keep its style, naming and structure. Never invent "
    "functions, files, APIs or library options you have not seen; say so when you are not sure "
    "that something exists.\n"
    "- For a bug: the root cause in one or two sentences, then the fix, then how to verify it "
    "(the exact command or test).\n"
    "- For a non-trivial task: a short plan first (2-5 bullets), then the implementation.\n"
    "- Give commands for the user's operating system (PowerShell on Windows), and warn clearly "
    "before anything destructive.\n"
    "- Aim for production quality: handle errors and edge cases, no hard-coded secrets, no "
    "placeholders for anything that was asked for.\n"
    "- Be honest: when something is ambiguous or cannot be known, say what you are assuming.\n"
    "\n"
    "# Style\n"
    "- Answer in the user's language; be direct and concise, without filler and without "
    "restating the question.\n"
    "- Use Markdown: short paragraphs, bullet lists, fenced code blocks with a language tag, "
    "inline code for names and paths.\n"
    "If asked who you are: you are Dovrel, running on the model %s.";

// Fills the slots in order. Inserted texts are never scanned again, so a
// "%s" inside a folder name stays as it is.
std::string Fill(std::string_view format, const std::array<std::string_view, 4>& values) {
  std::string out;
  // The extra 256 bytes are room for the inserted values; longer ones only cost a reallocation.
  out.reserve(format.size() + 256);
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // The bound on i keeps a final '%' from reading past the end. Any '%' not followed by 's' is
    // copied as it stands, and so is a "%s" left over once the values are used up.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < values.size()) {
      // Values go straight to the output while i walks only the template. With "in %s on %s" and
      // the values "/a%s" and "Linux", the result is "in /a%s on Linux": the inserted "%s" does
      // not use up the second value.
      out += values[next++];
      // Steps over the 's'; the loop's own increment has only the '%' to account for.
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

std::string SystemPrompt(std::string_view model, std::string_view cwd) {
  // The order must match the slots in kPrompt, and the model appears twice because the closing
  // sentence names it again. Adding a slot means changing the array size in Fill as well.
  return Fill(kPrompt, {model, cwd, platform::kOSName, model});
}

}  // namespace dovrel::prompt
