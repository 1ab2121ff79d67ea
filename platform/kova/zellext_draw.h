// The system extension's drawing, text, colour, pattern, region, control, menu and event services
// that views use, as functions named after the host's calls (the ordinal of each is given beside
// it). They draw onto offscreen rasters through the GUI kit's draw context, and every drawing call
// is recorded in an operation log that tests and tools can read. Mouse and keyboard come from a
// script that tests and tools fill (zellext_draw_input.h).
#pragma once

#include <cstdint>

#include "platform/kova/kova_types.h"
#include "platform/kova/zellext_draw_types.h"

// The nine structs declared here are never defined in this header, so code that includes only it
// can hold and pass pointers to them but cannot read their members or take their size. Every
// service below takes or returns them by pointer.
struct ZWindow;
struct ZRegion;
struct ZPixPat;
struct ZPolygon;
// ZTERecord is incomplete here, yet the note above the text-editing calls fixes one field by
// offset. A caller wanting the text length has to read the int16 at byte 60 through the raw record
// pointer, because no member name exists.
struct ZTERecord;
struct ZControl;
struct ZMenu;
struct ZDevice;
struct ZScrap;

// A menu definition procedure: message, menu, menu rectangle, point, item in and out.
using ZMenuDefProc = void (*)(std::int16_t message, ZMenu* menu, Rect* menuRect, Point hitPoint,
                              std::int16_t* whichItem);

extern "C" {

// Rectangles and points.
KOVA_EXPORT bool ZX_SectRect(const Rect* a, const Rect* b, Rect* out);         // 459
// Both inputs are const and the result goes through a separate out pointer, so neither source
// rectangle is changed by the call itself.
KOVA_EXPORT void ZX_UnionRect(const Rect* a, const Rect* b, Rect* out);        // 6728
// The point comes by value and the rectangle by const pointer, so only the returned bool carries
// the answer.
KOVA_EXPORT bool ZX_PtInRect(Point point, const Rect* rect);                   // 6722
// The rectangle pointer is not const, so ZX_InsetRect and ZX_OffsetRect change it in place by
// signed 16-bit amounts. Negative dh or dv are allowed by the type.
KOVA_EXPORT void ZX_InsetRect(Rect* rect, std::int16_t dh, std::int16_t dv);   // 6713
KOVA_EXPORT void ZX_OffsetRect(Rect* rect, std::int16_t dh, std::int16_t dv);  // 6719
// The argument order is left, top, right, bottom: horizontal before vertical for each corner.
KOVA_EXPORT void ZX_SetRect(Rect* rect, std::int16_t left, std::int16_t top, std::int16_t right,
                            std::int16_t bottom);                                     // 6725
KOVA_EXPORT bool ZX_EqualPt(Point a, Point b);                                        // 860
// ZX_LocalToGlobal and ZX_GlobalToLocal rewrite the point in place and take no port argument.
// Whichever port governs the conversion is therefore state set elsewhere, such as through
// ZX_SetPort.
KOVA_EXPORT void ZX_LocalToGlobal(Point* point);                                      // 361
KOVA_EXPORT void ZX_GlobalToLocal(Point* point);                                      // 321
// The angle comes back through the int16 out pointer rather than as a return value.
KOVA_EXPORT void ZX_PtToAngle(const Rect* rect, Point point, std::int16_t* degrees);  // 717

// Ports and clipping.
KOVA_EXPORT void ZX_GetPort(OpaqueGrafPort** port);                                                      // 314
// ZX_GetPort writes the current port through a pointer-to-pointer, so its result can be handed
// back to ZX_SetPort later to restore the port.
KOVA_EXPORT void ZX_SetPort(OpaqueGrafPort* port);                                                       // 6724
KOVA_EXPORT void ZX_GetPortBounds(OpaqueGrafPort* port, Rect* bounds);                                   // 7002
// Like the coordinate conversions, ZX_SetOrigin names no port and acts on whichever port is
// current.
KOVA_EXPORT void ZX_SetOrigin(std::int16_t h, std::int16_t v);                                           // 732
KOVA_EXPORT ZWindow* ZX_GetWindowFromPort(OpaqueGrafPort* port);                                         // 7130
KOVA_EXPORT void ZX_InvalWindowRect(ZWindow* window, const Rect* rect);                                  // 6842
// The region calls below (ZX_GetClip, ZX_RectRgn, ZX_DiffRgn, ZX_ScrollRect, ZX_GetRegionBounds)
// take an existing ZRegion pointer rather than returning a new one. The caller supplies a region,
// for example from ZX_NewRgn, and later passes it to ZX_DisposeRgn.
KOVA_EXPORT ZRegion* ZX_NewRgn();                                                                        // 387
KOVA_EXPORT void ZX_DisposeRgn(ZRegion* region);                                                         // 248
KOVA_EXPORT void ZX_GetClip(ZRegion* region);                                                            // 649
KOVA_EXPORT void ZX_SetClip(ZRegion* region);                                                            // 465
KOVA_EXPORT void ZX_ClipRect(const Rect* rect);                                                          // 224
KOVA_EXPORT void ZX_RectRgn(ZRegion* region, const Rect* rect);                                          // 454
// None of the three regions is const. The result goes into out, a region the caller provides.
KOVA_EXPORT void ZX_DiffRgn(ZRegion* a, ZRegion* b, ZRegion* out);                                       // 244
KOVA_EXPORT void ZX_GetRegionBounds(ZRegion* region, Rect* bounds);                                      // 7051
// The shift is a signed int16 pair. The uncovered area is reported into a caller-supplied region,
// not returned.
KOVA_EXPORT void ZX_ScrollRect(const Rect* rect, std::int16_t dh, std::int16_t dv, ZRegion* uncovered);  // 458

// Colours, pen and patterns.
KOVA_EXPORT void ZX_RGBForeColor(const RGBColor* color);                        // 456
// ZX_GetForeColor and ZX_GetBackColor write into the caller's RGBColor, mirroring the const inputs
// of the two RGB setters.
KOVA_EXPORT void ZX_GetForeColor(RGBColor* color);                              // 868
KOVA_EXPORT void ZX_RGBBackColor(const RGBColor* color);                        // 721
KOVA_EXPORT void ZX_GetBackColor(RGBColor* color);                              // 865
// These take int32 predefined colour numbers, a separate path from the RGBColor setters above.
KOVA_EXPORT void ZX_ForeColor(std::int32_t predefined);                         // 643 (33 = black)
KOVA_EXPORT void ZX_BackColor(std::int32_t predefined);                         // 621 (30 = white)
KOVA_EXPORT void ZX_PenMode(std::int16_t mode);                                 // 430
KOVA_EXPORT void ZX_PenNormal();                                                // 431
// Width and height are set separately, so a pen can be non-square.
KOVA_EXPORT void ZX_PenSize(std::int16_t width, std::int16_t height);           // 433
KOVA_EXPORT ZPixPat* ZX_NewPixPat();                                            // 1150
// The caller supplies the ZPixPat to receive the port's background pattern, for example one from
// ZX_NewPixPat. The setter takes a pattern pointer for the given port.
KOVA_EXPORT void ZX_GetPortBackPixPat(OpaqueGrafPort* port, ZPixPat* copy);     // 7018
KOVA_EXPORT void ZX_SetPortBackPixPat(OpaqueGrafPort* port, ZPixPat* pattern);  // 7034
// ZX_GetQDGlobalsWhite and ZX_GetQDGlobalsBlack both take and return ZPixPat*, so their result can
// go straight into ZX_BackPat or ZX_FillPoly.
KOVA_EXPORT ZPixPat* ZX_GetQDGlobalsWhite(ZPixPat* pattern);                    // 7047
KOVA_EXPORT void ZX_BackPat(ZPixPat* pattern);                                  // 1053
// Patterns are looked up by int16 id. The returned pointer has the same type that ZX_DisposePixPat
// accepts.
KOVA_EXPORT ZPixPat* ZX_GetPixPat(std::int16_t id);                             // 2230
KOVA_EXPORT void ZX_DisposePixPat(ZPixPat* pattern);                            // 1120

// Shapes.
KOVA_EXPORT void ZX_EraseRect(const Rect* rect);                    // 265
KOVA_EXPORT void ZX_PaintRect(const Rect* rect);                    // 404
KOVA_EXPORT void ZX_FrameRect(const Rect* rect);                    // 6708
KOVA_EXPORT void ZX_EraseOval(const Rect* rect);                    // 634
KOVA_EXPORT void ZX_FrameOval(const Rect* rect);                    // 645
// ZX_MoveTo and ZX_LineTo take absolute h and v, while ZX_Move and ZX_Line take dh and dv offsets
// from the current pen position.
KOVA_EXPORT void ZX_MoveTo(std::int16_t h, std::int16_t v);         // 6740
KOVA_EXPORT void ZX_LineTo(std::int16_t h, std::int16_t v);         // 6716
KOVA_EXPORT void ZX_Move(std::int16_t dh, std::int16_t dv);         // 693
KOVA_EXPORT void ZX_Line(std::int16_t dh, std::int16_t dv);         // 688
// ZX_ClosePoly takes no argument, so it acts on state left by ZX_OpenPoly rather than on the
// returned polygon. The polygon pointer is what ZX_FillPoly and ZX_KillPoly later take.
KOVA_EXPORT ZPolygon* ZX_OpenPoly();                                // 699
KOVA_EXPORT void ZX_ClosePoly();                                    // 624
KOVA_EXPORT ZPixPat* ZX_GetQDGlobalsBlack(ZPixPat* pattern);        // 7046
// The fill pattern is passed explicitly, for example the result of ZX_GetQDGlobalsBlack.
KOVA_EXPORT void ZX_FillPoly(ZPolygon* polygon, ZPixPat* pattern);  // 1058
// ZX_KillPoly takes the polygon pointer that ZX_OpenPoly returned.
KOVA_EXPORT void ZX_KillPoly(ZPolygon* polygon);
// Pictures and icons are resource handles (zellext_draw_images.h gives their formats).
KOVA_EXPORT void ZX_DrawPicture(KovaHandle picture, const Rect* rect);  // 259
KOVA_EXPORT void ZX_PlotIcon(const Rect* rect, KovaHandle icon);        // 707

// Text.
KOVA_EXPORT void ZX_TextFont(std::int16_t font);                                                  // 518
KOVA_EXPORT void ZX_TextSize(std::int16_t size);                                                  // 520
KOVA_EXPORT void ZX_TextFace(std::int16_t style);                                                 // 755
KOVA_EXPORT void ZX_TextMode(std::int16_t mode);                                                  // 519
KOVA_EXPORT std::int16_t ZX_GetPortTextFont(OpaqueGrafPort* port);                                // 7008
KOVA_EXPORT std::int16_t ZX_GetPortTextSize(OpaqueGrafPort* port);                                // 7011
KOVA_EXPORT std::int16_t ZX_GetPortTextFace(OpaqueGrafPort* port);                                // 7009
KOVA_EXPORT std::int16_t ZX_GetPortTextMode(OpaqueGrafPort* port);                                // 7022
// The saved text mode is read by its own call, distinct from ZX_GetPortTextMode.
KOVA_EXPORT std::int16_t ZX_GetPortSavedTextMode(OpaqueGrafPort* port);                           // 7010
// Font metrics come back through the caller's FontInfo.
KOVA_EXPORT void ZX_GetFontInfo(FontInfo* info);                                                  // 542
// ZX_TextWidth and ZX_DrawText address a span of a char buffer by int16 first and count, so a span
// cannot reach past 32767. ZX_StringWidth and ZX_DrawString carry no length argument, so their
// length must come from the bytes themselves.
KOVA_EXPORT std::int16_t ZX_TextWidth(const char* text, std::int16_t first, std::int16_t count);  // 756
KOVA_EXPORT std::int16_t ZX_StringWidth(const unsigned char* text);                               // 501
KOVA_EXPORT void ZX_DrawText(const char* text, std::int16_t first, std::int16_t count);           // 6733
KOVA_EXPORT void ZX_DrawString(const unsigned char* text);                                        // 260
// The length here is int32, wider than the int16 count of ZX_DrawText. The justification is a
// separate int16.
KOVA_EXPORT void ZX_TETextBox(const char* text, std::int32_t length, const Rect* box,
                              std::int16_t justification);  // 802
// Case and diacritical sensitivity are independent flags. The result is an int16.
KOVA_EXPORT std::int16_t ZX_CompareString(const unsigned char* a, const unsigned char* b, bool caseSensitive,
                                          bool diacriticalSensitive);  // 1160

// Text editing; the record's text length is the int16 at byte 60.
KOVA_EXPORT ZTERecord* ZX_TENew(const Rect* destination, const Rect* view);                // 748
KOVA_EXPORT void ZX_TEDispose(ZTERecord* record);                                          // 746
KOVA_EXPORT void ZX_TESetAlignment(std::int16_t justification, ZTERecord* record);         // 899
KOVA_EXPORT void ZX_TESetText(const char* text, std::int32_t length, ZTERecord* record);   // 751
// The selection bounds are int32, although the record's stored length is an int16.
KOVA_EXPORT void ZX_TESetSelect(std::int32_t start, std::int32_t end, ZTERecord* record);  // 750
KOVA_EXPORT void ZX_TEUpdate(const Rect* area, ZTERecord* record);                         // 754
KOVA_EXPORT void ZX_TEActivate(ZTERecord* record);                                         // 509
KOVA_EXPORT void ZX_TEDeactivate(ZTERecord* record);                                       // 513
KOVA_EXPORT void ZX_TEIdle(ZTERecord* record);                                             // 514
// One char is passed per call.
KOVA_EXPORT void ZX_TEKey(char character, ZTERecord* record);                              // 516
KOVA_EXPORT void ZX_TEClick(Point point, bool extend, ZTERecord* record);                  // 512
// The text comes back as char**, a pointer to a pointer, so reaching the characters takes two
// dereferences.
KOVA_EXPORT char** ZX_TEGetText(ZTERecord* record);                                        // 897

// Native controls.
KOVA_EXPORT ZControl* ZX_NewControl(ZWindow* window, const Rect* bounds, const unsigned char* title, bool visible,
                                    std::int16_t value, std::int16_t minimum, std::int16_t maximum, std::int16_t procId,
                                    std::intptr_t reference);                            // 380
// From a control resource (`CNTL`, machine byte order): Rect, int16 value, visible, maximum,
// minimum, procedure ID, int32 reference, length-prefixed title; null when missing or short.
KOVA_EXPORT ZControl* ZX_GetNewControl(std::int16_t resourceId, ZWindow* window);  // 1047
KOVA_EXPORT void ZX_DisposeControl(ZControl* control);                                   // 628
KOVA_EXPORT void ZX_Draw1Control(ZControl* control);                                     // 630
KOVA_EXPORT void ZX_ShowControl(ZControl* control);                                      // 489
// The action is an untyped void* and the result an int16.
KOVA_EXPORT std::int16_t ZX_TrackControl(ZControl* control, Point start, void* action);  // 523
KOVA_EXPORT void ZX_MoveControl(ZControl* control, std::int16_t h, std::int16_t v);      // 375
// The bounds go into the caller's Rect.
KOVA_EXPORT void ZX_GetControlBounds(ZControl* control, Rect* bounds);                   // 7058

// Menus and screens.
KOVA_EXPORT ZMenu* ZX_NewMenuWithDefProc(ZMenuDefProc procedure, void* data, std::int16_t menuId, std::int32_t flags,
                                         ZMenu** menu);                   // 7185
KOVA_EXPORT void ZX_DisposeMenu(ZMenu* menu);                             // 247
// The reference is intptr_t on both set and get, so a pointer stored with ZX_SetMenuRefCon comes
// back intact from ZX_GetMenuRefCon.
KOVA_EXPORT void ZX_SetMenuRefCon(ZMenu* menu, std::intptr_t reference);  // 7188
KOVA_EXPORT std::intptr_t ZX_GetMenuRefCon(ZMenu* menu);                  // 7189
KOVA_EXPORT void ZX_InsertMenu(ZMenu* menu, std::int16_t beforeId);       // 6712
KOVA_EXPORT void ZX_DeleteMenu(std::int16_t menuId);                      // 6703
KOVA_EXPORT void ZX_CalcMenuSize(ZMenu* menu);                            // 215
// The result is int32, although menu ids and items are int16. Note that top comes before left
// here.
KOVA_EXPORT std::int32_t ZX_PopUpMenuSelect(ZMenu* menu, std::int16_t top, std::int16_t left,
                                            std::int16_t item);           // 434
// Width and height are set by separate calls, each an int16.
KOVA_EXPORT void ZX_SetMenuWidth(ZMenu* menu, std::int16_t width);        // 7083
KOVA_EXPORT void ZX_SetMenuHeight(ZMenu* menu, std::int16_t height);      // 7084
// The menu font and size are int16 getters and setters, separate from the port text calls.
KOVA_EXPORT std::int16_t ZX_GetMenuFont();                                // 6234
KOVA_EXPORT std::int16_t ZX_GetMenuFontSize();                            // 6235
KOVA_EXPORT void ZX_SetMenuFont(std::int16_t font);                       // 6239
KOVA_EXPORT void ZX_SetMenuFontSize(std::int16_t size);                   // 6236
KOVA_EXPORT void ZX_MenuFontChanged(std::int16_t which);                  // 6240
// A device walk starts with ZX_GetDeviceList and continues by passing each device to
// ZX_GetNextDevice.
KOVA_EXPORT ZDevice* ZX_GetDeviceList();                                  // 653
KOVA_EXPORT ZDevice* ZX_GetNextDevice(ZDevice* device);                   // 663
KOVA_EXPORT ZRegion* ZX_GetGrayRgn();                                     // 821
// The tick count after the delay comes back through finalTicks.
KOVA_EXPORT void ZX_Delay(std::int32_t ticks, std::int32_t* finalTicks);  // 626

// Events and clipboard; tick count, key map and event service are zellext.h's.
KOVA_EXPORT bool ZX_Button();                                                   // 497
// The position comes back through the caller's Point rather than as a return value.
KOVA_EXPORT void ZX_GetMouse(Point* point);                                     // 309
// The clipboard one flavour at a time. A flavour the clipboard does not hold answers
// kZxScrapFlavorMissing; the data call copies at most *size bytes and sets *size to the count.
constexpr std::uint32_t kZxScrapText = 0x54455854;  // 'TEXT'
constexpr std::int32_t kZxScrapFlavorMissing = -102;
// The scrap is handed back through ZScrap**, and the int32 result is a status, like
// kZxScrapFlavorMissing below.
KOVA_EXPORT std::int32_t ZX_GetCurrentScrap(ZScrap** scrap);                                           // 7211
// Query the size first so the buffer for ZX_GetScrapFlavorData can be sized to it.
KOVA_EXPORT std::int32_t ZX_GetScrapFlavorSize(ZScrap* scrap, std::uint32_t flavor, std::int32_t* size);  // 7213
// For example, with *size set to 64 and a 100-byte flavour, at most 64 bytes land in data. Passing
// the size from ZX_GetScrapFlavorSize avoids truncation.
KOVA_EXPORT std::int32_t ZX_GetScrapFlavorData(ZScrap* scrap, std::uint32_t flavor, std::int32_t* size,
                                               void* data);  // 7214

}  // extern "C"
