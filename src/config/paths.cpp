/*
 * Both config locations are built from the same folder and file names, one under the home folder
 * and one under the working directory. Started in the home folder, the program therefore gets one
 * path for both.
 */
#include "config/config.hpp"
#include "platform/files.hpp"
#include "platform/home.hpp"

namespace dovrel::config {

namespace {
constexpr std::string_view kFolder = ".dovrel";
constexpr std::string_view kFile = "config.toml";
}  // namespace

Result<std::string> UserDir() {
  auto home = platform::HomeDir();
  if (!home) return Fail(Error::Wrap("locate home directory", home.error()));
  return platform::JoinPath(*home, kFolder);
}

Result<std::string> UserPath() {
  auto dir = UserDir();
  // Passed on unchanged, as UserDir has already wrapped it.
  if (!dir) return dir;
  return platform::JoinPath(*dir, kFile);
}

std::string ProjectDir(std::string_view cwd) { return platform::JoinPath(cwd, kFolder); }

std::string ProjectPath(std::string_view cwd) { return platform::JoinPath(ProjectDir(cwd), kFile); }

}  // namespace dovrel::config
