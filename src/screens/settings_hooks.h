// Lets the settings panel tell the play screen that the language changed (the score board
// refreshes its name labels) without the panel depending on the scoring code.
#pragma once

#include <functional>

namespace tb {

class SettingsHooks {
 public:
  static void SetLanguageChangedHook(std::function<void()> hook) { hook_() = std::move(hook); }
  static void LanguageChanged() {
    if (hook_()) hook_()();
  }

 private:
  static std::function<void()>& hook_() {
    static std::function<void()> h;
    return h;
  }
};

}  // namespace tb
