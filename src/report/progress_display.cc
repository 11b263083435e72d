/*
 * Clears first, which also homes the cursor, so the two line ends that follow put the message on
 * row 2.
 */
#include "report/progress_display.h"

namespace actrep {

void show_progress(Console& console) {
  console.clear_screen();
  console.end_screen_line();
  console.end_screen_line();
  console.write_screen_text(kProgressMessage);
  console.end_screen_line();
  console.end_screen_line();
}

void end_progress(Console& console) { console.clear_screen(); }

}  // namespace actrep
