#!/bin/sh
# Keeps the server of the booted prefix $WINEPREFIX, and its services, up
# for a minute past the last program instead of ending them with each: a
# server and services started again cost about 4 s for every program run.
# The services take the standard streams of the program that starts them
# and outlive it: started here on /dev/null, they hold no caller's pipe open
# (a test reading a program's output to its end would wait for them).
# Usage: keep_server.sh [--until-killed], once the prefix is booted.
#   --until-killed: the server stays up until its caller ends it
#   (wineserver -k), for a prefix that many tests share: in a run whose
#   tests with prefixes of their own took more than a minute in all, the
#   shared server ended, and the next test's program started it again on
#   that test's output pipe, which the test then read until the server
#   ended.
# A server already running keeps its own way: the new one starts once it
# has ended.
persist=-p60
[ "${1:-}" != --until-killed ] || persist=-p
wineserver -w
wineserver "$persist" </dev/null >/dev/null 2>&1
"$(sh "$(dirname "$0")/loader.sh")" cmd /c exit </dev/null >/dev/null 2>&1
exit 0
