#pragma once
// The oil-quality badge on the home screen's oil-quality button. Only what
// the GUI task needs so far; completed with the oil-life notices.

// Once a second from the GUI task: while the button exists and the badge (or
// the cloud notice) blinks, redraws the button where it may show (home screen,
// the right vat not faulted, no error view on vat 1) and removes it elsewhere.
void gOqsBadge_Refresh();
