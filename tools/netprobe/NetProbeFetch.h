#pragma once
// netprobe fetch URL [options]: one load, its notifications printed in order.

namespace netprobe {

// 'argv' starts at the URL. Exit status: 0 complete, 1 error or failure, 2 usage.
int probeFetch(int argc, char** argv);

} // namespace netprobe
