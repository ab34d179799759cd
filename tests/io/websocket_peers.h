// The python peers of the WebSocket tests, over the `websockets` package:
// a server that echoes every message and a client that sends, checks the
// echoes and reports each step as a line on its standard output.
#pragma once

namespace test_support {

// argv: "server", mode ("raw" or "framed"), seconds to live.
// argv: "client", port, mode, clients, messages per client.
// Lines: the server's port first; "PONG" when a ping of ours was answered;
// the client's "ECHO <size> <ok>", "FRAG <length> <ok>", "DONE <count>".
inline constexpr char kWebSocketPeer[] = R"PY(
import asyncio, struct, sys
import websockets

GREETING = b"BrisklumeNetwork1\0"
LOGIN = struct.pack("<IIII", 0x4E4B4C42, 0x00010001, 16, 0)
REPLY = struct.pack("<III", 0x524B4C42, 0x00010002, 12)

def say(*words):
    print(*words, flush=True)

def pattern(n):
    return bytes((i * 7) & 255 for i in range(n))

async def serve(mode, seconds):
    async def handler(ws, path=None):
        if mode == "framed":
            await ws.send(GREETING)
            login = await asyncio.wait_for(ws.recv(), 10)
            if login != LOGIN:
                say("BADLOGIN", login.hex())
                return
            await ws.send(REPLY)
        async for m in ws:
            if m == b"fragments":
                await ws.send([b"a" * 10, b"b" * 20, b"c" * 30])
            elif m == b"ping":
                await ws.send(b"one")
                pong = await ws.ping(b"wxyz")
                await ws.send(b"two")
                await asyncio.wait_for(pong, 10)
                say("PONG")
            else:
                await ws.send(m)
    async with websockets.serve(handler, "127.0.0.1", 0, max_size=None, compression=None) as s:
        say(s.sockets[0].getsockname()[1])
        await asyncio.sleep(seconds)

async def one_client(port, mode, messages, quiet):
    async with websockets.connect("ws://127.0.0.1:%d/" % port, max_size=None,
                                  compression=None, open_timeout=10) as ws:
        if mode == "framed":
            greeting = await asyncio.wait_for(ws.recv(), 10)
            assert greeting == GREETING, greeting
            await ws.send(LOGIN)
            reply = await asyncio.wait_for(ws.recv(), 10)
            assert reply == REPLY, reply
        if quiet:
            for i in range(messages):
                data = struct.pack("<I", i) * 4
                await ws.send(data)
                assert await asyncio.wait_for(ws.recv(), 20) == data
            return messages
        for size in (125, 126, 65536):
            data = pattern(size)
            await ws.send(data)
            back = await asyncio.wait_for(ws.recv(), 10)
            say("ECHO", size, back == data)
        parts = [b"a" * 10, b"b" * 20, b"c" * 30]
        await ws.send(parts)
        back = await asyncio.wait_for(ws.recv(), 10)
        say("FRAG", len(back), back == b"".join(parts))
        pong = await ws.ping(b"wxyz")
        await asyncio.wait_for(pong, 10)
        say("PONG")
        return 1

async def clients(port, mode, count, messages):
    done = await asyncio.gather(*[one_client(port, mode, messages, count > 1)
                                  for _ in range(count)])
    say("DONE", sum(done))

if sys.argv[1] == "server":
    asyncio.run(serve(sys.argv[2], float(sys.argv[3])))
else:
    asyncio.run(clients(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), int(sys.argv[5])))
)PY";

}  // namespace test_support
