#pragma once
// A caught exception as the user reads it in a message: a run-time error's description,
// what() of anything else. (The log line is vb::describe.)

#include "platform/vbrt/RuntimeError.h"

#include <QString>
#include <exception>

namespace izorv {

inline QString ErrorText(const std::exception& e) {
  if (const auto* runtime = dynamic_cast<const vb::RuntimeError*>(&e)) return runtime->description();
  return QString::fromLocal8Bit(e.what());
}

}  // namespace izorv
