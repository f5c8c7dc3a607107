// The composition root of the terminal: every page kind built with the page
// factory, and the one set of services (TShellServices) the pages, panels
// and shared forms read. The program calls both once, around the main
// window; tests that drive the main window do the same.
#pragma once

#include "shell/frames/ShellServices.h"

class TMainFrm;
class TTradeManager;
class TZBInterface;

void RegisterPages();

// The services of the program for its main window: the window's data
// service, navigation, input routing and keyboard-wizard index, the
// indicator engine (nullptr: each K-line view loads the catalogue beside the
// program), the security picker and the set-up of list pages (shown from
// the navigation's set, sort and position; their menus reach the main
// window's commands and the stock mark), and the brokers' trading programs
// behind the main window's "委托交易" menu (nullptr: none).
TShellServices ComposeServices(TMainFrm& AMainFrm, TZBInterface* AIndEngine, TTradeManager* ATradeManager = nullptr);
