// Files the player keeps outside the game (a copy of the progress): one handed out under a fixed
// name, and one read back. On the desktop and headless they live in the player's download folder;
// the web page downloads the one handed out and lets the player pick the one read. Main thread
// only; the answer may come later (the web page waits for the player), always on the main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace tb {

struct UserFileOutcome {
  enum Kind {
    kDone,       // written (Offer) or read (Pick)
    kMissing,    // Pick: no file of that name in the folder
    kCancelled,  // Pick: the player closed the file picker without a file
    kTooLarge,   // Pick: larger than the caller takes; nothing was read
    kFailed,     // it could not be written or read; `error` says why
  };
  Kind kind = kFailed;
  // Where it went or came from: the path on the desktop, the file's name on the web page.
  std::string where;
  std::string bytes;  // Pick: the file's content
  std::string error;  // for the log, in words
};

class UserFiles {
 public:
  using Done = std::function<void(const UserFileOutcome&)>;

  // Hands `bytes` to the player as a file called `name` (a plain file name: no folder, no "..").
  // On the desktop it is written into Folder(), never over a file that is there: the second is
  // "<stem>-2<ext>", and so on. `done` hears where it went.
  static void Offer(const std::string& name, const std::string& bytes, Done done);
  // Reads a file of at most `maxBytes`: on the desktop the copy of `name` in Folder() that was
  // written last (`name` itself or a numbered one, as Offer writes them); on the
  // web page the one the player picks (call it from a button press: browsers open a file picker
  // only shortly after the player's touch).
  static void Pick(const std::string& name, std::size_t maxBytes, Done done);

  // The desktop folder: the XDG download folder ($XDG_DOWNLOAD_DIR, or the one named in
  // user-dirs.dirs) when it exists, else ~/Downloads when it exists, else the home folder.
  static std::filesystem::path Folder();
  // Tests: use `folder` instead (empty returns to the default). Run state: reset with the run.
  static void SetFolder(std::filesystem::path folder);

  // The web page's way of doing both; unset (the start value) uses the folder. Wiring, not run state.
  struct Backend {
    std::function<void(const std::string& name, const std::string& bytes, Done done)> offer;
    std::function<void(std::size_t maxBytes, Done done)> pick;
  };
  static void SetBackend(Backend backend);
};

}  // namespace tb
