/*
 * Steps through a command's arguments: next() splits "--name=text" at its first equals sign, and
 * value() hands out that text or else consumes the following argument, so next() then continues
 * after it.
 */
#include "app/commands/commands.h"

namespace tarvo::app {

bool OptionWalk::next() {
  if (started_) ++at_;
  started_ = true;
  if (at_ >= arguments_.size()) return false;
  name_ = arguments_[at_];
  attached_.reset();
  const auto equals = name_.find('=');
  if (name_.starts_with("--") && equals != std::string::npos) {
    attached_ = name_.substr(equals + 1);
    name_ = name_.substr(0, equals);
  }
  return true;
}

std::string OptionWalk::value() {
  if (attached_) {
    std::string value = std::move(*attached_);
    attached_.reset();
    return value;
  }
  if (at_ + 1 >= arguments_.size()) throw MissingValue(name_ + " needs a value");
  return arguments_[++at_];
}

}  // namespace tarvo::app
