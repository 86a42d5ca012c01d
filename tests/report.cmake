# Included by program/report/CMakeLists.txt.
