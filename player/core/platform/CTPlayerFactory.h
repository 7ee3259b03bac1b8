#pragma once
// Installs CTPlayer as the process's default player (PlayerFactoryRegistry.h);
// the programs and runners that make players call it first. Idempotent.

namespace coreplayer {

void installCTPlayerFactory();

} // namespace coreplayer
