// Hooks run when the logo scene starts (the ads controller is started here once it exists).
#pragma once

#include <functional>

namespace tb {

class Startup {
 public:
  static void SetLogoStartHook(std::function<void()> hook);
  static void OnLogoStart();
};

}  // namespace tb
