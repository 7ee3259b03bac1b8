// The per-tick socket service: servicePlayerSockets over 100 idle and 100
// busy connected loopback TCP streams (each busy one has 100 new bytes to
// read every tick), in microseconds per tick; idle streams alone as the
// anchor.

#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/sockets/TCPSocketStream.h"
#include "player/entry/PlayerEntryGuard.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace coreplayer;

// The benchmark measures one service pass over many open sockets, with a chosen number of them
// holding fresh data. connectStreams builds the socket pairs on a single thread, keeps the client
// ends and gives the accepted ends to streams owned by the async manager. serviceTick then writes
// to the busy clients with the timer paused and times one guarded call of servicePlayerSockets.
// The streams only count what reaches onData, and the total is reported as bytes per tick.
class CountingStream final : public TCPSocketStream {
public:
    using TCPSocketStream::TCPSocketStream;
    void onData(int32_t, const uint8_t*, uint32_t length) override { received += length; }
    uint64_t received = 0;
};

// 'count' connected pairs over loopback TCP: the client ends, and the
// accepted ends handed to streams of 'player'.
std::vector<int> connectStreams(CorePlayer& player, int count, std::vector<CountingStream*>& streams)
{
    // Holds one descriptor per finished pair. Any failure ends the setup early with a shorter
    // list, which the caller detects by its size.
    std::vector<int> clients;
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // No port is set, so bind picks a free one, and getsockname writes it back into address for
    // the connect calls below.
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 256) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return clients;
    for (int i = 0; i < count; ++i) {
        int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes the connection from the listen backlog, so connect returns before
        // accept is called and one thread can do both.
        if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0)
            break;
        int accepted = accept(listener, nullptr, nullptr);
        if (accepted < 0)
            break;
        auto stream = std::make_unique<CountingStream>(&player, accepted);
        // The raw pointer is kept for reading the counter; ownership moves to the manager on the
        // next line.
        streams.push_back(stream.get());
        player.globals().asyncManager().adopt(std::move(stream));
        clients.push_back(client);
    }
    close(listener);
    return clients;
}

void serviceTick(benchmark::State& state)
{
    const int busy = int(state.range(0));
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    std::vector<CountingStream*> streams;
    // Pairs are made one at a time, so client i belongs to stream i: the first 100 stay idle and
    // those from 100 on are busy.
    std::vector<int> clients = connectStreams(*player, 100 + busy, streams);
    if (int(clients.size()) != 100 + busy) {
        state.SkipWithError("loopback connections could not be made");
        return;
    }
    const std::vector<uint8_t> bytes(100, 'x');
    for (auto _ : state) {
        // Keeps the peers' writes out of the measured time. With 100 busy streams this is 100
        // writes of 100 bytes before each tick.
        state.PauseTiming();
        for (int i = 100; i < 100 + busy; ++i)
            if (write(clients[size_t(i)], bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                state.SkipWithError("a peer write failed");
        state.ResumeTiming();
        PlayerEntryGuard::enter(*player, [&] { servicePlayerSockets(*player); });
    }
    uint64_t received = 0;
    for (CountingStream* stream : streams)
        received += stream->received;
    // If each tick reads all that was written, this is 10000 for 100 busy streams and 0 for none.
    state.counters["bytes/tick"] = benchmark::Counter(double(received) / double(state.iterations()));
    for (int client : clients)
        close(client);
}

} // namespace

// The argument is the number of busy streams; 0 is the idle anchor.
BENCHMARK(serviceTick)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond)->ArgNames({"busy"});
