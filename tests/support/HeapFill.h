#pragma once

// While it lives, every block the heap hands out (malloc's, not calloc's) and every block given
// back holds `byte` (glibc's perturb switch; 0 turns it off), so a test can tell whether some
// output depends on memory that nothing wrote. Process-wide: one at a time.

#include <malloc.h>

class HeapFill {
  public:
    explicit HeapFill(int byte) { mallopt(M_PERTURB, byte); }
    ~HeapFill() { mallopt(M_PERTURB, 0); }
    HeapFill(const HeapFill&) = delete;
    HeapFill& operator=(const HeapFill&) = delete;
};
