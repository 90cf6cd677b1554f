// The source of acutix_testheaders, which the test programs with many
// sources that read Qt's headers take their precompiled header from; it
// compiles nothing of its own.
