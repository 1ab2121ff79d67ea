// The system extension's drawing, text, colour, pattern, region, control, menu and event services
// that views use, as functions named after the host's calls (the ordinal of each is given beside
// it). They draw onto offscreen rasters through the GUI kit's draw context, and every drawing call
// is recorded in an operation log that tests and tools can read. Mouse and keyboard come from a
// script that tests and tools fill (zellext_draw_input.h).
#pragma once

#include <cstdint>

#include "platform/kova/zellext_draw_types.h"

struct ZPort;
struct ZWindow;
struct ZRegion;
struct ZPixPat;
struct ZPolygon;
struct ZTERecord;
struct ZControl;
struct ZMenu;
struct ZDevice;

// A menu definition procedure: message, menu, menu rectangle, point, item in and out.
using ZMenuDefProc = void (*)(std::int16_t message, ZMenu* menu, Rect* menuRect, Point hitPoint,
                              std::int16_t* whichItem);

extern "C" {

// Rectangles and points.
bool ZX_SectRect(const Rect* a, const Rect* b, Rect* out);                                                  // 459
void ZX_UnionRect(const Rect* a, const Rect* b, Rect* out);                                                 // 6728
bool ZX_PtInRect(Point point, const Rect* rect);                                                            // 6722
void ZX_InsetRect(Rect* rect, std::int16_t dh, std::int16_t dv);                                            // 6713
void ZX_OffsetRect(Rect* rect, std::int16_t dh, std::int16_t dv);                                           // 6719
void ZX_SetRect(Rect* rect, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);  // 6725
bool ZX_EqualPt(Point a, Point b);                                                                          // 860
void ZX_LocalToGlobal(Point* point);                                                                        // 361
void ZX_GlobalToLocal(Point* point);                                                                        // 321
void ZX_PtToAngle(const Rect* rect, Point point, std::int16_t* degrees);                                    // 717

// Ports and clipping.
void ZX_GetPort(ZPort** port);                                                               // 314
void ZX_SetPort(ZPort* port);                                                                // 6724
void ZX_GetPortBounds(ZPort* port, Rect* bounds);                                            // 7002
void ZX_SetOrigin(std::int16_t h, std::int16_t v);                                           // 732
ZWindow* ZX_GetWindowFromPort(ZPort* port);                                                  // 7130
void ZX_InvalWindowRect(ZWindow* window, const Rect* rect);                                  // 6842
ZRegion* ZX_NewRgn();                                                                        // 387
void ZX_DisposeRgn(ZRegion* region);                                                         // 248
void ZX_GetClip(ZRegion* region);                                                            // 649
void ZX_SetClip(ZRegion* region);                                                            // 465
void ZX_ClipRect(const Rect* rect);                                                          // 224
void ZX_RectRgn(ZRegion* region, const Rect* rect);                                          // 454
void ZX_DiffRgn(ZRegion* a, ZRegion* b, ZRegion* out);                                       // 244
void ZX_GetRegionBounds(ZRegion* region, Rect* bounds);                                      // 7051
void ZX_ScrollRect(const Rect* rect, std::int16_t dh, std::int16_t dv, ZRegion* uncovered);  // 458

// Colours, pen and patterns.
void ZX_RGBForeColor(const RGBColor* color);               // 456
void ZX_GetForeColor(RGBColor* color);                     // 868
void ZX_RGBBackColor(const RGBColor* color);               // 721
void ZX_GetBackColor(RGBColor* color);                     // 865
void ZX_ForeColor(std::int32_t predefined);                // 643 (33 = black)
void ZX_BackColor(std::int32_t predefined);                // 621 (30 = white)
void ZX_PenMode(std::int16_t mode);                        // 430
void ZX_PenNormal();                                       // 431
void ZX_PenSize(std::int16_t width, std::int16_t height);  // 433
ZPixPat* ZX_NewPixPat();                                   // 1150
void ZX_GetPortBackPixPat(ZPort* port, ZPixPat* copy);     // 7018
void ZX_SetPortBackPixPat(ZPort* port, ZPixPat* pattern);  // 7034
ZPixPat* ZX_GetQDGlobalsWhite(ZPixPat* pattern);           // 7047
void ZX_BackPat(ZPixPat* pattern);                         // 1053
ZPixPat* ZX_GetPixPat(std::int16_t id);                    // 2230
void ZX_DisposePixPat(ZPixPat* pattern);                   // 1120

// Shapes.
void ZX_EraseRect(const Rect* rect);                    // 265
void ZX_PaintRect(const Rect* rect);                    // 404
void ZX_FrameRect(const Rect* rect);                    // 6708
void ZX_EraseOval(const Rect* rect);                    // 634
void ZX_FrameOval(const Rect* rect);                    // 645
void ZX_MoveTo(std::int16_t h, std::int16_t v);         // 6740
void ZX_LineTo(std::int16_t h, std::int16_t v);         // 6716
void ZX_Move(std::int16_t dh, std::int16_t dv);         // 693
void ZX_Line(std::int16_t dh, std::int16_t dv);         // 688
ZPolygon* ZX_OpenPoly();                                // 699
void ZX_ClosePoly();                                    // 624
ZPixPat* ZX_GetQDGlobalsBlack(ZPixPat* pattern);        // 7046
void ZX_FillPoly(ZPolygon* polygon, ZPixPat* pattern);  // 1058
void ZX_KillPoly(ZPolygon* polygon);
// Pictures and icons draw from resource data (see zellext_draw_images.h for the formats).
void ZX_DrawPicture(const void* pictureData, std::int32_t size, const Rect* rect);  // 259
void ZX_PlotIcon(const Rect* rect, const void* iconData, std::int32_t size);        // 707

// Text.
void ZX_TextFont(std::int16_t font);                                                                    // 518
void ZX_TextSize(std::int16_t size);                                                                    // 520
void ZX_TextFace(std::int16_t style);                                                                   // 755
void ZX_TextMode(std::int16_t mode);                                                                    // 519
std::int16_t ZX_GetPortTextFont(ZPort* port);                                                           // 7008
std::int16_t ZX_GetPortTextSize(ZPort* port);                                                           // 7011
std::int16_t ZX_GetPortTextFace(ZPort* port);                                                           // 7009
std::int16_t ZX_GetPortTextMode(ZPort* port);                                                           // 7022
std::int16_t ZX_GetPortSavedTextMode(ZPort* port);                                                      // 7010
void ZX_GetFontInfo(FontInfo* info);                                                                    // 542
std::int16_t ZX_TextWidth(const char* text, std::int16_t first, std::int16_t count);                    // 756
std::int16_t ZX_StringWidth(const unsigned char* text);                                                 // 501
void ZX_DrawText(const char* text, std::int16_t first, std::int16_t count);                             // 6733
void ZX_DrawString(const unsigned char* text);                                                          // 260
void ZX_TETextBox(const char* text, std::int32_t length, const Rect* box, std::int16_t justification);  // 802
void ZX_CopyCStringToPascal(char* buffer);                                                              // 7186
std::int16_t ZX_CompareString(const unsigned char* a, const unsigned char* b, bool caseSensitive,
                              bool diacriticalSensitive);  // 1160

// Text editing; the record's text length is the int16 at byte 60.
ZTERecord* ZX_TENew(const Rect* destination, const Rect* view);                // 748
void ZX_TEDispose(ZTERecord* record);                                          // 746
void ZX_TESetAlignment(std::int16_t justification, ZTERecord* record);         // 899
void ZX_TESetText(const char* text, std::int32_t length, ZTERecord* record);   // 751
void ZX_TESetSelect(std::int32_t start, std::int32_t end, ZTERecord* record);  // 750
void ZX_TEUpdate(const Rect* area, ZTERecord* record);                         // 754
void ZX_TEActivate(ZTERecord* record);                                         // 509
void ZX_TEDeactivate(ZTERecord* record);                                       // 513
void ZX_TEIdle(ZTERecord* record);                                             // 514
void ZX_TEKey(char character, ZTERecord* record);                              // 516
void ZX_TEClick(Point point, bool extend, ZTERecord* record);                  // 512
char** ZX_TEGetText(ZTERecord* record);                                        // 897

// Native controls.
ZControl* ZX_NewControl(ZWindow* window, const Rect* bounds, const unsigned char* title, bool visible,
                        std::int16_t value, std::int16_t minimum, std::int16_t maximum, std::int16_t procId,
                        std::intptr_t reference);                            // 380
void ZX_DisposeControl(ZControl* control);                                   // 628
void ZX_Draw1Control(ZControl* control);                                     // 630
void ZX_ShowControl(ZControl* control);                                      // 489
std::int16_t ZX_TrackControl(ZControl* control, Point start, void* action);  // 523
void ZX_MoveControl(ZControl* control, std::int16_t h, std::int16_t v);      // 375
void ZX_GetControlBounds(ZControl* control, Rect* bounds);                   // 7058

// Menus and screens.
ZMenu* ZX_NewMenuWithDefProc(ZMenuDefProc procedure, void* data, std::int16_t menuId, std::int32_t flags,
                             ZMenu** menu);                                                            // 7185
void ZX_DisposeMenu(ZMenu* menu);                                                                      // 247
void ZX_SetMenuRefCon(ZMenu* menu, std::intptr_t reference);                                           // 7188
std::intptr_t ZX_GetMenuRefCon(ZMenu* menu);                                                           // 7189
void ZX_InsertMenu(ZMenu* menu, std::int16_t beforeId);                                                // 6712
void ZX_DeleteMenu(std::int16_t menuId);                                                               // 6703
void ZX_CalcMenuSize(ZMenu* menu);                                                                     // 215
std::int32_t ZX_PopUpMenuSelect(ZMenu* menu, std::int16_t top, std::int16_t left, std::int16_t item);  // 434
void ZX_SetMenuWidth(ZMenu* menu, std::int16_t width);                                                 // 7083
void ZX_SetMenuHeight(ZMenu* menu, std::int16_t height);                                               // 7084
std::int16_t ZX_GetMenuFont();                                                                         // 6234
std::int16_t ZX_GetMenuFontSize();                                                                     // 6235
void ZX_SetMenuFont(std::int16_t font);                                                                // 6239
void ZX_SetMenuFontSize(std::int16_t size);                                                            // 6236
void ZX_MenuFontChanged(std::int16_t which);                                                           // 6240
ZDevice* ZX_GetDeviceList();                                                                           // 653
ZDevice* ZX_GetNextDevice(ZDevice* device);                                                            // 663
ZRegion* ZX_GetGrayRgn();                                                                              // 821
void ZX_Delay(std::int32_t ticks, std::int32_t* finalTicks);                                           // 626

// Events and clipboard.
bool ZX_Button();                                                   // 497
void ZX_GetMouse(Point* point);                                     // 309
void ZX_GetKeys(std::uint8_t* keyMap);                              // 305
std::int32_t ZX_TickCount();                                        // 521
std::int32_t ZX_GetScrapText(char* buffer, std::int32_t capacity);  // 7211, 7213, 7214

}  // extern "C"
