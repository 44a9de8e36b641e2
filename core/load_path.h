// CORVANE_LOAD_PATH marks the functions a program runs through to load a text file (a
// settings file, a file read line by line): finding and opening the file, reading it,
// splitting its lines and filling the runtime's strings. The compiler puts such
// functions in its section of hot code, which the linker lays out in one place, so a
// program's first load runs through a few pages of code instead of a page for nearly
// every function; each page costs a fault, or at least a fill of the page tables, the
// first time a process runs it, which on a virtual machine that shadows the page tables
// is several times the work of the load itself.
#pragma once

#define CORVANE_LOAD_PATH [[gnu::hot]]
