/*
 * Turns a type_info into a readable name without its namespace, or the raw name if demangling
 * fails.
 */
#include "flow/singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tb {

std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so the deleter must be std::free.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && d ? d.get() : type.name();
  auto pos = name.rfind("::");
  return pos == std::string::npos ? name : name.substr(pos + 2);
}

}  // namespace tb
