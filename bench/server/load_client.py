#!/usr/bin/env python3
"""Loopback load for tavrel-server: slow connections, password guessers, and a timed client.

  load_client.py slow    PORT COUNT SECONDS [--tls]   keep COUNT connections trickling a request
                                                     head, one byte every 4 s, reconnecting when cut
  load_client.py guess   PORT COUNT SECONDS [--tls] [--spread]
                                                     COUNT connections guessing passwords as fast as
                                                     answered; --spread: each from its own
                                                     127.0.0.x address and with changing user names
  load_client.py latency PORT COUNT USER PASSWORD [--tls]
                                                     COUNT listings in a row on one connection;
                                                     prints median, p99 and max in milliseconds
Only 127.0.0.1 (and, for --spread, other 127.0.0.0/8 addresses) is ever contacted.
"""
import asyncio
import http.client
import os
import ssl
import statistics
import sys
import time

HOST = "127.0.0.1"
PATH = "/servlet/XMLSOAPRouter"


def envelope(user, password):
    request = (f'&lt;getFiles dir="/" username="{user}" password="{password}" sid="" '
               f'vid="2.0" vtype="Standard" dtype="0"  /&gt;')
    return ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope '
            'xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>'
            '<method:sendRequest xmlns:method="urn:xmladmin-request"><ns1>' + request +
            '</ns1></method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>').encode()


def request_bytes(body):
    head = (f"POST {PATH} HTTP/1.1\r\nHost: {HOST}\r\nContent-Type: text/xml; charset=utf-8\r\n"
            f'SOAPAction: "urn:xmladmin-request#sendRequest"\r\nContent-Length: {len(body)}\r\n\r\n')
    return head.encode() + body


_context = None


def tls_context(tls):
    global _context
    if not tls:
        return None
    if _context is None:  # made once: loading the system's authorities takes a while
        _context = ssl.create_default_context()
        _context.check_hostname = False
        _context.verify_mode = ssl.CERT_NONE  # loopback server with a throw-away certificate
    return _context


async def slow_connection(port, tls, end):
    head = request_bytes(b"")[:-4]  # never finished
    while time.monotonic() < end:
        try:
            reader, writer = await asyncio.wait_for(
                asyncio.open_connection(HOST, port, ssl=tls_context(tls)), 10)
            for byte in head:
                if time.monotonic() >= end:
                    break
                writer.write(bytes([byte]))
                await writer.drain()
                try:  # the next byte in 4 s, unless the server hangs up first
                    if not await asyncio.wait_for(reader.read(4096), 4):
                        break
                except asyncio.TimeoutError:
                    pass
            writer.close()
        except (OSError, asyncio.TimeoutError, ssl.SSLError):
            await asyncio.sleep(0.1)


async def run_slow(port, count, seconds, tls):
    end = time.monotonic() + seconds
    tasks = []
    for _ in range(count):
        tasks.append(asyncio.create_task(slow_connection(port, tls, end)))
        await asyncio.sleep(0.002)
    await asyncio.gather(*tasks)


async def read_reply(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    return head.split(b" ")[1], await reader.readexactly(length)


async def guesser(number, port, tls, spread, end, outcomes):
    local = (f"127.0.0.{2 + number}", 0) if spread else None
    attempt = 0
    while time.monotonic() < end:
        try:
            reader, writer = await asyncio.open_connection(HOST, port, ssl=tls_context(tls),
                                                           local_addr=local)
            while time.monotonic() < end:
                attempt += 1
                user = f"user{number}-{attempt}" if spread and attempt % 2 else "demo"
                writer.write(request_bytes(envelope(user, f"guess{attempt}")))
                await writer.drain()
                _, body = await read_reply(reader)
                text = body.decode(errors="replace")
                key = ("wait" if "Too many failed logins" in text else
                       "busy" if "busy" in text else
                       "refused" if "Invalid user name" in text else "other")
                outcomes[key] = outcomes.get(key, 0) + 1
            writer.close()
        except (OSError, asyncio.IncompleteReadError, ssl.SSLError):
            await asyncio.sleep(0.05)


async def run_guess(port, count, seconds, tls, spread):
    end = time.monotonic() + seconds
    outcomes = {}
    await asyncio.gather(*(guesser(n, port, tls, spread, end, outcomes) for n in range(count)))
    print("guess answers:", " ".join(f"{k}={v}" for k, v in sorted(outcomes.items())))


def run_latency(port, count, user, password, tls):
    if tls:
        connection = http.client.HTTPSConnection(HOST, port, timeout=30, context=tls_context(True))
    else:
        connection = http.client.HTTPConnection(HOST, port, timeout=30)
    headers = {"Content-Type": "text/xml; charset=utf-8",
               "SOAPAction": '"urn:xmladmin-request#sendRequest"'}
    body = envelope(user, password)
    times, failures = [], 0
    for _ in range(count):
        start = time.perf_counter()
        try:
            connection.request("POST", PATH, body, headers)
            reply = connection.getresponse()
            text = reply.read()
            ok = reply.status == 200 and b"&lt;files&gt;" in text
        except (OSError, http.client.HTTPException):
            ok = False
            connection.close()
        times.append((time.perf_counter() - start) * 1000)
        failures += 0 if ok else 1
        time.sleep(0.02)
    times.sort()
    p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
    print(f"listings={count} failed={failures} median_ms={statistics.median(times):.2f} "
          f"p99_ms={p99:.2f} max_ms={times[-1]:.2f}")


def main(argv):
    tls = "--tls" in argv
    spread = "--spread" in argv
    args = [a for a in argv[1:] if not a.startswith("--")]
    mode, port, count = args[0], int(args[1]), int(args[2])
    if mode == "slow":
        asyncio.run(run_slow(port, count, float(args[3]), tls))
    elif mode == "guess":
        asyncio.run(run_guess(port, count, float(args[3]), tls, spread))
    elif mode == "latency":
        run_latency(port, count, args[3], args[4], tls)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
