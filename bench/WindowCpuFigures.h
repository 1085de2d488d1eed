#pragma once

/** Measures what an open editor window costs in CPU, with audio running in real time beside it, and prints each
    case next to the same case with every tick repainting everything, measured in the same run. */
void printWindowCpuFigures();
