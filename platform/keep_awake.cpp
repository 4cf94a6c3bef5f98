#include "keep_awake.h"

namespace kolix::platform {

struct KeepAwake::State
{
};

KeepAwake::KeepAwake(const QString&, const QString&) : m_state(std::make_unique<State>()) {}
KeepAwake::~KeepAwake() = default;
bool KeepAwake::systemInhibited() const { return false; }
bool KeepAwake::screenSaverInhibited() const { return false; }

} // namespace kolix::platform
