#pragma once
// Every key and mouse handler of the multimeter page and of the main window's Settings and View
// menus, with the way a person reaches it, so that a sweep of them can be repeated: the X-event
// tests of the page (test_dmmpage_xe2e.cpp, test_dmm_xinput.cpp) and the letter checks of
// test_menuletters.cpp walk this list.
#include <array>

struct THandlerEntry {
    const char *control; // object name of the control, menu item or page
    const char *reach;   // keys or mouse as a person gives them ("alt+s d": menu, then letter)
    const char *handler; // what it runs
};

// The multimeter page: its shortcuts, arrows, Tab and clicks.
inline constexpr std::array<THandlerEntry, 9> DmmPageHandlers{{
    {"tabdmm", "alt+m, ctrl+Tab, ctrl+shift+Tab, click on the tab", "tabdmmEnter"},
    {"dmmFuncRG", "alt+u, Tab into the group, click on an item", "dmmFuncRGClick"},
    {"dmmFuncRG", "Left, Right, Up, Down on an item", "TArrowChoice, dmmFuncRGClick"},
    {"dmmRangRG", "alt+r, Tab into the group, click on an item", "dmmRangRGClick"},
    {"dmmRangRG", "Left, Right, Up, Down on an item", "TArrowChoice, dmmRangRGClick"},
    {"dmmZeroTB", "alt+z, Tab then space, click", "dmmZeroTBClick"},
    {"infoDMM", "click", "infoDMMClick"},
    {"statDMM", "click", "statDMMClick"},
    {"tabInfo", "alt+r on the page (the range group's, not the macros')", "TRangeShortcutFirst"},
}};

// The menu items by their letters: the menu's own letter, then the item's.
inline constexpr std::array<THandlerEntry, 21> MenuHandlers{{
    {"connectmi", "alt+s c (connected: alt+s d)", "connectmiClick"},
    {"commmn", "alt+s m", "commmnClick"},
    {"singlemeasuremn", "alt+s, arrows, Return", "singlemeasuremnClick"},
    {"DispKeyMN", "alt+s, arrows, Return", "DispKeyMNClick"},
    {"ThermistorCalcMN", "alt+s, arrows, Return", "ThermistorCalcMNClick"},
    {"opendatadirmn", "alt+s f", "opendatadirmnClick"},
    {"narrowMN", "alt+w Return", "narrowMNClick"},
    {"wideMN", "alt+w Down Return", "wideMNClick"},
    {"clearstatmn", "alt+w e", "clearstatmnClick"},
    {"CrearDMMStatMN", "alt+w m", "CrearDMMStatMNClick"},
    {"ClerGraphMN", "alt+w g", "ClerGraphMNClick"},
    {"cur_filter_mn", "alt+w c", "cur_filter_mnClick"},
    {"DMMfiltMN", "alt+w h", "DMMfiltMNClick"},
    {"FilterDMMreadingMN", "alt+w d", "FilterDMMreadingMNClick"},
    {"whahmn", "alt+w w", "its check, read by the statistics"},
    {"OnOutpuClearStatMN", "alt+w, arrows, Return", "its check, read when the output goes on"},
    {"autostop", "alt+w l", "its check, read by the graph timer"},
    {"fixedscalemn", "alt+w x", "fixedscalemnClick"},
    {"adaptfixmn", "alt+w, arrows, Return", "adaptfixmnClick"},
    {"vatittlemn", "alt+w t", "vatittlemn's triggered handler"},
    {"selprgmn", "alt+f, arrows, Return (a file name: its & is shown)",
     "none: it names the program file"},
}};
