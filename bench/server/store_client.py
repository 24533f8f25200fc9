#!/usr/bin/env python3
"""Listing throughput for store_bench.sh: store_client.py WORK CLIENTS SECONDS PORT...

CLIENTS threads, each on its own keep-alive connection to one of the ports in turn, list
/Reports as user demo for SECONDS; prints listings per second. Only 127.0.0.1 is contacted.
"""
import http.client
import sys
import threading
import time

BODY = ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope '
        'xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>'
        '<method:sendRequest xmlns:method="urn:xmladmin-request"><ns1>&lt;getFiles dir="/Reports" '
        'username="demo" password="demo" dtype="0" /&gt;</ns1></method:sendRequest>'
        '</SOAP-ENV:Body></SOAP-ENV:Envelope>').encode()
HEADERS = {"Content-Type": "text/xml; charset=utf-8",
           "SOAPAction": '"urn:xmladmin-request#sendRequest"'}


def main():
    clients, seconds = int(sys.argv[2]), float(sys.argv[3])
    ports = [int(p) for p in sys.argv[4:]]
    counts = [0] * clients
    failures = [0]
    end = time.monotonic() + seconds

    def client(i):
        connection = http.client.HTTPConnection("127.0.0.1", ports[i % len(ports)], timeout=30)
        while time.monotonic() < end:
            connection.request("POST", "/servlet/XMLSOAPRouter", BODY, HEADERS)
            reply = connection.getresponse()
            data = reply.read()
            if reply.status == 200 and b"doc50.rtf" in data:
                counts[i] += 1
            else:
                failures[0] += 1

    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures[0]:
        print(f"{failures[0]} failed", file=sys.stderr)
        sys.exit(1)
    print(f"{sum(counts) / seconds:.0f}")


main()
