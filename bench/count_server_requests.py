#!/usr/bin/env python3
"""Counts the requests a scan makes to the Wine server per file, from the
server's own trace (WINEDEBUG=+server on the process that starts it):

  count_server_requests.py TRACE LABEL

A request is a line "TID: name( ...": its reply is "TID: name() = ...".
The scan's window runs from the first to the last opening of a tree file
(a create_file of a name ending in .bin); the thread that opens them is the
one that checks files, the one that takes the most messages (get_message)
is the dialog's, and the rest (the benchmark's own thread, which looks for
the summary box) are counted together. Prints the requests per file of
each, with the commonest by name."""
import collections
import re
import sys

REQUEST = re.compile(r'^([0-9a-f]{4,8}): (\w+)\( ')


def main(path, label):
    requests = []
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = REQUEST.match(line)
            if m:
                requests.append((m.group(1), m.group(2), m.group(2) == 'create_file' and '.bin"' in line))
    opens = [i for i, (_, _, is_file) in enumerate(requests) if is_file]
    if len(opens) < 2:
        raise SystemExit('%s: no scan of .bin files in the trace' % label)
    window = requests[opens[0]:opens[-1] + 1]
    files = len(opens) - 1  # the window holds the whole of each file but the last
    checker = requests[opens[0]][0]
    by_thread = collections.defaultdict(collections.Counter)
    for tid, name, _ in window:
        by_thread[tid][name] += 1
    others = [tid for tid in by_thread if tid != checker]
    dialog = max(others, key=lambda tid: by_thread[tid]['get_message'], default=None)
    counts = {'the checking thread': by_thread[checker], "the dialog's thread": collections.Counter(),
              'the other threads': collections.Counter()}
    if dialog is not None and by_thread[dialog]['get_message'] > 0:
        counts["the dialog's thread"] = by_thread[dialog]
        others.remove(dialog)
    for tid in others:
        counts['the other threads'].update(by_thread[tid])
    total = sum(sum(c.values()) for c in counts.values())
    print('%s: %.1f server requests per file' % (label, total / files))
    for who, counter in counts.items():
        n = sum(counter.values())
        if n == 0:
            continue
        common = ', '.join('%s %.1f' % (name, k / files) for name, k in counter.most_common(8) if k / files >= 0.05)
        print('  %s %.1f: %s' % (who, n / files, common))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
