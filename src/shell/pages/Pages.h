// Registers every page kind that is built with the page factory and hands
// the pages the program-wide services they share: the indicator engine, the
// security picker used for overlays and the sorting of watch-list groups.
// The program calls it once before the main window opens; tests that drive
// the main window call it too.
#pragma once

class TMainFrm;
class TZBInterface;

void RegisterPages(TZBInterface* AIndEngine);
// What the main window does for the page kinds it does not know itself: a
// list page is shown from the navigation's set, sort and position, and its
// menus reach the main window's commands and the stock mark.
void ConnectPages(TMainFrm& AMainFrm);
