// The unit tests' precompiled header is built beside this file.
