#pragma once

// Numbers of the program's resources and of the controls in its dialog templates.
namespace corvelle {

// Dialog templates.
inline constexpr unsigned IDD_PAGE_HOST = 102;
inline constexpr unsigned IDD_WEB_FLASH = 130;
inline constexpr unsigned IDD_LOCAL_FLASH = 133;

// The tree's image strip and the start page of the preview.
inline constexpr unsigned IDB_PAGE_TREE = 129;
inline constexpr unsigned IDR_HTML_START = 132;

// Controls. IDC_STATIC marks controls that nothing looks up.
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_PAGE_TREE = 1000;
inline constexpr int IDC_CAPTION_BANNER = 1001;
inline constexpr int IDC_PAGE_FRAME = 1002;
inline constexpr int IDC_ADDRESS = 1003;
inline constexpr int IDC_WEB_LIST = 1005;
inline constexpr int IDC_PREVIEW = 1006;
inline constexpr int IDC_WEB_SAVE = 1007;
inline constexpr int IDC_WEB_SAVE_ALL = 1008;
inline constexpr int IDC_GO = 1009;
inline constexpr int IDC_LOCAL_LIST = 1010;
inline constexpr int IDC_LOCAL_SAVE = 1011;
inline constexpr int IDC_LOCAL_SAVE_ALL = 1012;
inline constexpr int IDC_WEB_WITH_FILES = 1013;

}  // namespace corvelle
