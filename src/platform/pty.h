// A pseudo-terminal pair for the command-line peer: the other end of a line
// that lumi can open like any serial port.
#pragma once

// Whether the system has pseudo-terminals (Linux: yes; Windows: no, and
// ptyopen then fails with ENOSYS).
bool ptyavailable();

// Opens a pair and sets the slave side raw at once, so that nothing lumi
// writes before it has set the line up is echoed back. Answers 0 with both
// descriptors, or -1 with errno set (nothing stays open then).
int ptyopen(int* master, int* slave);
