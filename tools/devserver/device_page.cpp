// The verification page a signing-in terminal sends the user to: shows the
// code and asks for approval. GET /device[?code=XXXX-XXXX], POST /device.
#include <string>

#include "service.hpp"

namespace dovrel::devserver {

namespace {

// The code comes from the address bar, so it is escaped before it is echoed.
std::string EscapeHtml(std::string_view text) {
  // Quotes are escaped along with the angle brackets because Form places the code inside a quoted
  // attribute. Working character by character means the ampersands written here are not escaped
  // again.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The body is inserted as it is, so callers have to pass finished HTML and escape any request text
// in it first.
std::string Page(std::string_view body) {
  return std::string(R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Dovrel · connect a terminal</title>
<style>
body{font-family:system-ui,sans-serif;background:#16161e;color:#c0caf5;display:flex;
justify-content:center;padding-top:12vh}
main{background:#1f2335;border-radius:12px;padding:2rem 2.5rem;min-width:22rem}
h1{font-size:1.3rem;margin-top:0}
input{font:1.4rem monospace;letter-spacing:.2em;width:11ch;padding:.3rem;background:#16161e;
color:#c0caf5;border:1px solid #7aa2f7;border-radius:6px}
button{font-size:1rem;padding:.5rem 1.2rem;margin:1.2rem .6rem 0 0;border:0;border-radius:6px}
.approve{background:#7aa2f7;color:#16161e}.deny{background:#414868;color:#c0caf5}
</style></head><body><main>
)") + std::string(body) +
         "\n</main></body></html>\n";
}

// The code from the link is filled in for the user to compare. Without one the field is empty, and
// `required` makes the browser ask for it.
std::string Form(const std::string& code) {
  return Page(R"(<h1>Connect your terminal</h1>
<p>Check that this code matches the one in your terminal.</p>
<form method="post" action="/device">
<input name="code" value=")" +
              EscapeHtml(code) + R"(" autocomplete="off" required>
<div><button class="approve" name="action" value="approve">Approve</button>
<button class="deny" name="action" value="deny">Deny</button></div>
</form>)");
}

}  // namespace

void AddDevicePage(httplib::Server& server, Service& service) {
  // Opening the page only displays the form and needs no service state; the decision is made by
  // the POST below.
  server.Get("/device", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(Form(req.get_param_value("code")), "text/html; charset=utf-8");
  });
  server.Post("/device", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string code = req.get_param_value("code");
    // Only the exact value "deny" refuses; any other action, or none, counts as approval.
    const bool approve = req.get_param_value("action") != "deny";
    // Records the decision under the code. The terminal is not contacted from here: it learns the
    // outcome when it next polls for its token. A false result leads to the 404 page.
    if (!service.state.Decide(code, approve)) {
      res.status = 404;
      // This code comes from the submitted form, so it is escaped again before being shown.
      res.set_content(Page("<h1>Unknown code</h1><p>The code " + EscapeHtml(code) +
                           " is not known or has expired. Start again in your terminal.</p>"),
                      "text/html; charset=utf-8");
      return;
    }
    // Both decisions answer with status 200, since a refusal is also a request carried out; only
    // the text differs.
    res.set_content(Page(approve ? "<h1>Terminal connected</h1><p>You can close this page and "
                                   "return to your terminal.</p>"
                                 : "<h1>Sign-in refused</h1><p>The terminal was not connected.</p>"),
                    "text/html; charset=utf-8");
  });
}

}  // namespace dovrel::devserver
