#!/usr/bin/python3
"""The lab's test relay: a WebSocket server that pairs vessels, and the two
entry servers that take the devices' position announcements.

    relay.py LOGDIR

Everything listens on 127.0.0.1, on free ports; once listening, one line
"ready RELAY ENTRY1 ENTRY2" (the three ports) goes to stdout. Logs, one
line per event, in LOGDIR:
  relay.log   "N open TARGET", "N text MESSAGE", "N binary LENGTH",
              "N closed", "paired A B", "N sent MESSAGE" (what the relay
              itself sends; a long message as "<LENGTH bytes>")
  entry1.log, entry2.log   "GET PATH"
N numbers the WebSocket connections from 1 in the order they open.

Pairing: a connection pairs with the first one that is waiting for a
partner; both get "paired". When one of a pair closes, the other gets
"unpaired" and waits again. Every other text or binary frame goes verbatim
to the sender's partner (nowhere while it has none).

Commands on stdin, one a line, for the tests' hostile frames:
  send N TEXT    a text frame TEXT to connection N
  big N LENGTH   a text frame of LENGTH letters "x" to connection N
  flood N COUNT TEXT   COUNT text frames TEXT to connection N, as fast as
                 the connection takes them (logged as one line)
  fragments N COUNT SIZE   one text message to connection N in COUNT
                 fragments of SIZE letters "x", the last without FIN
                 never sent: a message that never ends (logged as one line)
  close N        closes connection N
  quit           stops everything
Each command is answered on stdout by "done LINE" once carried out.
"""

import asyncio
import http.server
import os
import sys
import threading

import websockets

LOG_LONGER_THAN = 200


class Log:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8", buffering=1)
        self.lock = threading.Lock()

    def line(self, text):
        with self.lock:
            self.file.write(text.replace("\n", "\\n") + "\n")


def entry_server(log):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            log.line("GET " + self.path)
            body = b"ok"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Relay:
    def __init__(self, log):
        self.log = log
        self.connections = {}
        self.partner = {}
        self.waiting = []
        self.count = 0

    def shown(self, message):
        if isinstance(message, str) and len(message) <= LOG_LONGER_THAN:
            return message
        return "<%d bytes>" % len(message)

    async def send(self, number, message):
        socket = self.connections.get(number)
        if socket is None:
            return
        self.log.line("%d sent %s" % (number, self.shown(message)))
        try:
            await socket.send(message)
        except websockets.ConnectionClosed:
            pass

    async def flood(self, number, count, text):
        socket = self.connections.get(number)
        if socket is None:
            return
        self.log.line("%d sent %d x %s" % (number, count, self.shown(text)))
        try:
            for _ in range(count):
                await socket.send(text)
        except websockets.ConnectionClosed:
            pass

    async def fragments(self, number, count, size):
        socket = self.connections.get(number)
        if socket is None:
            return
        self.log.line("%d sent %d fragments of %d bytes" % (number, count, size))

        async def pieces():
            for _ in range(count):
                yield "x" * size
            # The message's end never comes: the link must give up first.
            await asyncio.Event().wait()

        try:
            await asyncio.wait_for(socket.send(pieces()), 60)
        except (websockets.ConnectionClosed, asyncio.TimeoutError):
            pass

    async def pair(self, number):
        while self.waiting and self.waiting[0] not in self.connections:
            self.waiting.pop(0)
        if not self.waiting:
            self.waiting.append(number)
            return
        other = self.waiting.pop(0)
        self.partner[number] = other
        self.partner[other] = number
        self.log.line("paired %d %d" % (other, number))
        await self.send(other, "paired")
        await self.send(number, "paired")

    async def handle(self, socket, path=None):
        self.count += 1
        number = self.count
        self.connections[number] = socket
        self.log.line("%d open %s" % (number, socket.path))
        await self.pair(number)
        try:
            async for message in socket:
                if isinstance(message, str):
                    self.log.line("%d text %s" % (number, self.shown(message)))
                else:
                    self.log.line("%d binary %d" % (number, len(message)))
                other = self.partner.get(number)
                if other is not None:
                    await self.send(other, message)
        except websockets.ConnectionClosed:
            pass
        finally:
            self.log.line("%d closed" % number)
            del self.connections[number]
            other = self.partner.pop(number, None)
            if other is not None:
                self.partner.pop(other, None)
                await self.send(other, "unpaired")
                if other in self.connections:
                    await self.pair(other)

    async def command(self, line):
        words = line.split(" ", 2)
        if words[0] == "send" and len(words) == 3:
            await self.send(int(words[1]), words[2])
        elif words[0] == "big" and len(words) == 3:
            await self.send(int(words[1]), "x" * int(words[2]))
        elif words[0] == "flood" and len(words) == 3:
            count, text = words[2].split(" ", 1)
            await self.flood(int(words[1]), int(count), text)
        elif words[0] == "fragments" and len(words) == 3:
            count, size = map(int, words[2].split(" "))
            await self.fragments(int(words[1]), count, size)
        elif words[0] == "close" and len(words) >= 2:
            socket = self.connections.get(int(words[1]))
            if socket is not None:
                await socket.close()


async def main(logdir):
    relay_log = Log(os.path.join(logdir, "relay.log"))
    entries = [entry_server(Log(os.path.join(logdir, "entry%d.log" % n))) for n in (1, 2)]
    relay = Relay(relay_log)
    loop = asyncio.get_running_loop()
    stop = loop.create_future()

    def read_commands():
        for raw in sys.stdin:
            line = raw.rstrip("\n")
            if line == "quit":
                break
            asyncio.run_coroutine_threadsafe(relay.command(line), loop).result()
            print("done " + line, flush=True)
        loop.call_soon_threadsafe(lambda: stop.done() or stop.set_result(None))

    # The relay reads messages of any length: the client's own cap is under test.
    async with websockets.serve(relay.handle, "127.0.0.1", 0, subprotocols=["echo-protocol"], max_size=None) as server:
        port = server.sockets[0].getsockname()[1]
        print("ready %d %d %d" % (port, entries[0].server_address[1], entries[1].server_address[1]), flush=True)
        threading.Thread(target=read_commands, daemon=True).start()
        await stop
    for entry in entries:
        entry.shutdown()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: relay.py LOGDIR")
    asyncio.run(main(sys.argv[1]))
