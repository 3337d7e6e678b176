#pragma once
// REGIM as another workstation may leave it: the lines of a text need not
// lie on disk in their NRLINIE order, so whatever reads a text must sort them.
class Program;

// Writes every REGIM line of the data folder in use anew, the lines of each
// text in reverse NRLINIE order and the texts of one request apart.
void shuffleRegimeLines(const Program& program);
