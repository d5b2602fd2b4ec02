"""python3 echo_client.py URL SIZE...

Sends one text message of each size in bytes, waits for its echo and prints "SIZE identical" or
"SIZE differs", then closes and prints "closed CODE". Exits 0 only when every echo was identical
and the close handshake finished; gives up after 30 s.
"""

import asyncio
import sys

import websockets

CHARACTERS = ["a", "\u00e9", "\u20ac", "\U0001F3B5"]


def text_of_bytes(size):
    """Text of exactly size UTF-8 bytes, cycling through characters of one to four bytes."""
    parts = []
    count = 0
    i = 0
    while count < size:
        width = i % 4 + 1
        fits = count + width <= size
        parts.append(CHARACTERS[i % 4] if fits else "a")
        count += width if fits else 1
        i += 1
    return "".join(parts)


async def exchange(url, sizes):
    all_identical = True
    async with websockets.connect(url, max_size=2**24, compression=None) as socket:
        for size in sizes:
            sent = text_of_bytes(size)
            await socket.send(sent)
            received = await socket.recv()
            same = received == sent and len(received.encode("utf-8")) == size
            print(size, "identical" if same else "differs", flush=True)
            all_identical = all_identical and same
        await socket.close(code=1000)
        print("closed", socket.close_code, flush=True)
        return all_identical and socket.close_code == 1000


def main():
    url = sys.argv[1]
    sizes = [int(size) for size in sys.argv[2:]]
    try:
        ok = asyncio.run(asyncio.wait_for(exchange(url, sizes), timeout=30))
    except (OSError, asyncio.TimeoutError, websockets.WebSocketException) as error:
        print("error", repr(error), flush=True)
        ok = False
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
