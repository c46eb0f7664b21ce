// The program-start state of every module. Each module keeps its state in
// one struct whose default member values are the state the program starts
// in; this is the one place that names them all, so that a module added to
// the program is added here and reset with the others.
#pragma once

namespace vedadudu {

// Puts every module back to its program-start state, including a noted and
// not yet acted on signal; files the DOS module holds open are closed.
void ResetProgramState();

}  // namespace vedadudu
