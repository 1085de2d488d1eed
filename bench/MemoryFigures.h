#pragma once

/** Measures the memory one processor and its open editor add to the process and prints them with their
    limits. */
void printMemoryFigures();
