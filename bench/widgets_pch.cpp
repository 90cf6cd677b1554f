// The source the benchmarks' shared precompiled header is made with.
