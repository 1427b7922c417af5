// The one way the engine calls a component hook (Awake, Start, Update, OnTriggerEnter2D, ...): an
// error thrown by the hook ends that hook only; it is logged with the hook's and the component's
// names and the frame goes on with the next component.
#pragma once

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/component.h"

namespace tb {

// Runs `f` (a call of hook `hook` of `c`), catching and logging whatever it throws.
template <class F>
void Guarded(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string(hook) + " of " + c->TypeName() + " failed: " + e.what());
  } catch (...) {
    Log::Error(std::string(hook) + " of " + c->TypeName() + " failed");
  }
}

}  // namespace tb
