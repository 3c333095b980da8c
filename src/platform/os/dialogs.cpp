// The dialogs' widgets on GTK 3: the start-up options dialog over the state of
// dialogs_quick_start.cpp, the file choosers and the message box. GTK is started on the first
// dialog, which takes the user's locale for its texts but keeps the "C" decimal point for the
// program's numbers, and each dialog runs modally.
#include "platform/os/dialogs.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/files.h"
#include "platform/os/resources.h"
#include "platform/os/text.h"

namespace platform::os {

namespace {

// GTK is started once; when that fails (no display) it stays off and every dialog cancels.
bool gtk_started() {
  static const bool started = [] {
    const bool ok = gtk_init_check(nullptr, nullptr) != FALSE;
    // GTK's start-up sets the locale from the environment; numbers in files and on screen
    // keep the "C" decimal point.
    std::setlocale(LC_NUMERIC, "C");
    return ok;
  }();
  return started;
}

// Lets GTK take a destroyed dialog off the screen before the caller goes on.
void finish_dialog(GtkWidget* dialog) {
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

std::string utf8(std::string_view text) {
  return cp1252_to_utf8(text);
}

// ---- Start-up options dialog -----------------------------------------------------------

// Dialog units of an 8-point font at 96 dpi in pixels.
int dialog_x(int units) {
  // Halves round away from zero: 14 units are 24.5 pixels and become 25, while the dialog's 280
  // units are exactly 490.
  return static_cast<int>(std::lround(units * 1.75f));
}
// The vertical scale differs from the horizontal one: 150 units are 281.25 pixels and become 281.
int dialog_y(int units) {
  return static_cast<int>(std::lround(units * 1.875f));
}

constexpr int dialog_width = 280;
constexpr int dialog_height = 150;
constexpr int background_bitmap = 133;

constexpr const char* quick_start_css =
    "#quick-start * { font: 8pt Sans; }"
    "#quick-start combobox button { background: white; min-height: 0; padding: 1px 6px; }"
    "#quick-start button { min-height: 0; padding: 2px 8px; }";

// Shared by the dialog's signal handlers, which receive its address. It must therefore stay in
// place until the dialog is destroyed, and it cannot be copied. GTK owns the widgets; the
// background surface is owned here.
struct quick_start_widgets {
  quick_start_state state;
  GtkWidget* dialog = nullptr;
  GtkWidget* modes = nullptr;
  GtkWidget* devices = nullptr;
  GtkWidget* adapters = nullptr;
  GtkWidget* processing = nullptr;
  GtkWidget* windowed = nullptr;
  cairo_surface_t* background = nullptr;
  bool filling = false;  // lists being refilled: their change signals are not the user's

  quick_start_widgets() = default;
  quick_start_widgets(const quick_start_widgets&) = delete;
  quick_start_widgets& operator=(const quick_start_widgets&) = delete;
  ~quick_start_widgets() {
    if (background) cairo_surface_destroy(background);
  }
};

// The background bitmap as a cairo surface, or null.
cairo_surface_t* load_background() {
  const resource_entry* bmp = find_resource("bitmap", background_bitmap);
  // SDL takes the size as an int, so a larger resource is refused before the cast.
  if (!bmp || bmp->size > static_cast<std::size_t>(INT_MAX)) return nullptr;
  // The last argument makes SDL close the memory stream, also when loading fails.
  SDL_Surface* loaded =
      SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp->data, static_cast<int>(bmp->size)), 1);
  if (!loaded) return nullptr;
  // This layout matches cairo's RGB24, a 32-bit native-endian pixel whose top byte is unused, so
  // the rows can be copied without touching single pixels.
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!pixels) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels->w, pixels->h);
  // On failure cairo returns a surface in an error state instead of null, so the status decides
  // whether there are pixels to write.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    // Cairo needs the flush before its pixels are written directly and the dirty mark afterwards,
    // or it may work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* to = cairo_image_surface_get_data(surface);
    const int to_pitch = cairo_image_surface_get_stride(surface);
    const auto* from = static_cast<const unsigned char*>(pixels->pixels);
    for (int y = 0; y < pixels->h; ++y) {
      // Rows are copied one at a time because SDL's pitch and cairo's stride may differ. Each
      // takes width times 4 bytes, without the padding.
      std::memcpy(to + y * to_pitch, from + y * pixels->pitch,
                  static_cast<std::size_t>(pixels->w) * 4);
    }
    cairo_surface_mark_dirty(surface);
  }
  SDL_FreeSurface(pixels);
  return surface;
}

// Tiles the background under the controls, as a pattern brush would.
gboolean draw_background(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* w = static_cast<quick_start_widgets*>(data);
  if (w->background) {
    cairo_set_source_surface(cr, w->background, 0.0, 0.0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_paint(cr);
  }
  // FALSE lets GTK continue with its own drawing, which puts the controls over the background.
  return FALSE;
}

// Replaces the rows and then selects one by index; -1 leaves none selected. Both steps can send
// "changed", so callers either set filling or fill the list before its handler is connected.
void fill_combo(GtkWidget* combo, const std::vector<list_item>& list, int selected) {
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(combo));
  for (const list_item& item : list) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), utf8(item.text).c_str());
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), selected);
}

void fill_adapter_lists(quick_start_widgets& w) {
  // Without the flag, emptying a list would reach on_list_changed with -1 as the active row, and
  // the refill would be taken for the user's choice.
  w.filling = true;
  fill_combo(w.devices, w.state.device_list, w.state.device_selected);
  fill_combo(w.modes, w.state.mode_list, w.state.mode_selected);
  w.filling = false;
}

// Applies the new adapter to the state first, then shows the device and mode lists from that
// state. The processing list is not refilled.
void on_adapter_changed(GtkComboBox* combo, gpointer data) {
  auto* w = static_cast<quick_start_widgets*>(data);
  if (w->filling) return;
  try {
    select_adapter(w->state, gtk_combo_box_get_active(combo));
    fill_adapter_lists(*w);
  } catch (...) {
    // An exception must not pass through GTK's C code. The cancel response ends gtk_dialog_run
    // instead, so the caller gets no choice.
    gtk_dialog_response(GTK_DIALOG(w->dialog), GTK_RESPONSE_CANCEL);
  }
}

// The device, processing and mode lists: the widget's selection becomes the state's.
template <int quick_start_state::*selected>
void on_list_changed(GtkComboBox* combo, gpointer data) {
  // The template argument names the field to write, so one function serves three lists: with
  // device_selected it stores the active row in state.device_selected.
  auto* w = static_cast<quick_start_widgets*>(data);
  if (!w->filling) w->state.*selected = gtk_combo_box_get_active(combo);
}

void on_windowed_toggled(GtkToggleButton* box, gpointer data) {
  auto* w = static_cast<quick_start_widgets*>(data);
  // The state is updated first because mode_list_enabled reads it to decide whether the mode list
  // can be used.
  w->state.windowed = gtk_toggle_button_get_active(box) != FALSE;
  gtk_widget_set_sensitive(w->modes, mode_list_enabled(w->state));
}

// Unlike the list handlers, the button handlers receive the dialog itself. The response makes
// gtk_dialog_run return.
void on_start(GtkButton*, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
}

void on_exit(GtkButton*, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
}

// Places a control at a rectangle given in dialog units.
void place(GtkWidget* fixed, GtkWidget* control, int x, int y, int width, int height) {
  // The size is a minimum for GTK, so a control that needs more room can grow past its rectangle.
  gtk_widget_set_size_request(control, dialog_x(width), dialog_y(height));
  gtk_fixed_put(GTK_FIXED(fixed), control, dialog_x(x), dialog_y(y));
}

// Returns the empty list for the caller to fill. The label is 10 units high in a row of 14, so an
// offset of 2 centres it.
GtkWidget* add_list_row(GtkWidget* fixed, const char* label, int y) {
  GtkWidget* text = gtk_label_new(label);
  gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
  place(fixed, text, 14, y + 2, 72, 10);
  GtkWidget* combo = gtk_combo_box_text_new();
  place(fixed, combo, 90, y, 176, 14);
  return combo;
}

// The dialog's look, for its widgets only (they sit under the name "quick-start").
void install_quick_start_style() {
  // The style is added to the screen, not to one dialog, so it outlives the dialog and one
  // installation serves later ones.
  static bool installed = false;
  if (installed) return;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, quick_start_css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference to the provider, so this one can be dropped.
  g_object_unref(css);
  installed = true;
}

void build_quick_start(quick_start_widgets& w) {
  install_quick_start_style();
  w.dialog = gtk_dialog_new();
  gtk_widget_set_name(w.dialog, "quick-start");
  gtk_window_set_title(GTK_WINDOW(w.dialog), "Quick Start Options");
  gtk_window_set_resizable(GTK_WINDOW(w.dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(w.dialog), GTK_WIN_POS_CENTER);
  gtk_container_set_border_width(GTK_CONTAINER(w.dialog), 0);

  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(w.dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 0);
  gtk_box_set_spacing(GTK_BOX(area), 0);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, dialog_x(dialog_width), dialog_y(dialog_height));
  gtk_box_pack_start(GTK_BOX(area), fixed, TRUE, TRUE, 0);
  w.background = load_background();
  // Connected even when no bitmap was loaded; draw_background then paints nothing and the theme's
  // background shows.
  g_signal_connect(fixed, "draw", G_CALLBACK(draw_background), &w);

  w.modes = add_list_row(fixed, "Screen Mode", 12);
  w.devices = add_list_row(fixed, "Rendering Device", 32);
  w.adapters = add_list_row(fixed, "Display Adapter", 52);
  w.processing = add_list_row(fixed, "Vertex Processing", 72);
  w.windowed = gtk_check_button_new_with_label("Render inside window");
  place(fixed, w.windowed, 90, 94, 176, 12);
  GtkWidget* start = gtk_button_new_with_label("Start >>");
  place(fixed, start, 150, 124, 55, 15);
  GtkWidget* exit = gtk_button_new_with_label("Exit");
  place(fixed, exit, 211, 124, 55, 15);
  // GTK accepts a default widget only if it can be one, so this comes before
  // gtk_window_set_default. Enter then starts the program.
  gtk_widget_set_can_default(start, TRUE);
  gtk_window_set_default(GTK_WINDOW(w.dialog), start);

  // The first fill happens before any handler is connected, so it cannot write back into the
  // state.
  fill_combo(w.adapters, w.state.adapter_list, w.state.adapter_selected);
  fill_combo(w.processing, w.state.processing_list, w.state.processing_selected);
  fill_adapter_lists(w);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.windowed), w.state.windowed);
  // Set by hand because the toggle handler is not connected yet and would not react to the initial
  // value.
  gtk_widget_set_sensitive(w.modes, mode_list_enabled(w.state));

  g_signal_connect(w.adapters, "changed", G_CALLBACK(on_adapter_changed), &w);
  g_signal_connect(w.devices, "changed",
                   G_CALLBACK(on_list_changed<&quick_start_state::device_selected>), &w);
  g_signal_connect(w.processing, "changed",
                   G_CALLBACK(on_list_changed<&quick_start_state::processing_selected>), &w);
  g_signal_connect(w.modes, "changed",
                   G_CALLBACK(on_list_changed<&quick_start_state::mode_selected>), &w);
  g_signal_connect(w.windowed, "toggled", G_CALLBACK(on_windowed_toggled), &w);
  g_signal_connect(start, "clicked", G_CALLBACK(on_start), w.dialog);
  g_signal_connect(exit, "clicked", G_CALLBACK(on_exit), w.dialog);
  // gtk_dialog_run shows the dialog window but not the controls added to it, so they are shown
  // here.
  gtk_widget_show_all(w.dialog);
}

// ---- File dialogs ----------------------------------------------------------------------

void add_filter(GtkFileChooser* chooser, const file_filter& f) {
  // The filter starts with a floating reference that the chooser takes over, so it is not released
  // here.
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, utf8(f.name).c_str());
  std::string_view patterns = f.pattern;
  while (!patterns.empty()) {
    // Without a further ';' find gives npos, which is clamped to the remaining length. "*.x;*.bmp"
    // gives "*.x" with end 3 and drops 4 characters; then "*.bmp" has end 5 and 5 are dropped,
    // which ends the loop.
    const std::size_t end = std::min(patterns.find(';'), patterns.size());
    const std::string_view one = patterns.substr(0, end);
    // Skips the empty pieces left by doubled or leading semicolons.
    if (!one.empty()) gtk_file_filter_add_pattern(filter, utf8(one).c_str());
    patterns.remove_prefix(std::min(end + 1, patterns.size()));
  }
  gtk_file_chooser_add_filter(chooser, filter);
}

// Empty when GTK is off, the user cancels or closes the window, or the chooser has no file name.
// Exceptions are left to the two public functions that call this.
std::optional<std::string> run_file_dialog(const file_dialog_desc& desc, bool save) {
  if (!gtk_started()) return std::nullopt;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      utf8(desc.title).c_str(), nullptr,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Limits the choice to local files, which have a path that can be returned.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const file_filter& f : desc.filters) add_filter(chooser, f);
  if (!desc.folder.empty()) {
    std::error_code error;
    // GTK wants an absolute folder. If the path cannot be made absolute, the chooser keeps its own
    // starting folder.
    const std::filesystem::path folder = std::filesystem::absolute(native_path(desc.folder), error);
    if (!error) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  // A suggested name can be typed over and makes sense only when saving; the open dialog ignores
  // file_name.
  if (save && !desc.file_name.empty()) {
    gtk_file_chooser_set_current_name(chooser, utf8(desc.file_name).c_str());
  }
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The name can be null even after acceptance. It is GLib's allocation, so it is copied and
    // then freed with g_free. It is returned as GTK gives it, without conversion to Windows-1252.
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = name;
      g_free(name);
    }
  }
  finish_dialog(dialog);
  return chosen;
}

}  // namespace

std::optional<quick_start_choice> run_quick_start_dialog(std::vector<adapter_offer> adapters,
                                                         const quick_start_choice& current) {
  // An empty adapter list is refused first, so GTK is not started for a dialog with nothing to
  // offer.
  if (adapters.empty() || !gtk_started()) return std::nullopt;
  try {
    quick_start_widgets w;
    w.state = open_quick_start(std::move(adapters), current);
    build_quick_start(w);
    const gint response = gtk_dialog_run(GTK_DIALOG(w.dialog));
    // The dialog goes away while w still exists, since its draw handler uses the background held
    // there. The result needs no widgets: the handlers have already stored the selections in
    // w.state.
    finish_dialog(w.dialog);
    if (response != GTK_RESPONSE_OK) return std::nullopt;
    return quick_start_result(w.state);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> open_file_dialog(const file_dialog_desc& desc) {
  try {
    return run_file_dialog(desc, false);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> save_file_dialog(const file_dialog_desc& desc) {
  try {
    return run_file_dialog(desc, true);
  } catch (...) {
    return std::nullopt;
  }
}

message_answer message_box(std::string_view caption, std::string_view text, message_buttons buttons,
                           message_icon icon) {
  // The answer for no display, an exception or a closed window: no for a yes/no box, cancel
  // otherwise. A box with just an OK button can therefore also answer cancel.
  const message_answer refused =
      buttons == message_buttons::yes_no ? message_answer::no : message_answer::cancel;
  try {
    if (!gtk_started()) return refused;
    // Stays in effect for an icon value not matched below, giving a box without an icon.
    GtkMessageType type = GTK_MESSAGE_OTHER;
    if (icon == message_icon::information) type = GTK_MESSAGE_INFO;
    if (icon == message_icon::warning) type = GTK_MESSAGE_WARNING;
    if (icon == message_icon::error) type = GTK_MESSAGE_ERROR;
    GtkButtonsType shown = GTK_BUTTONS_OK;
    if (buttons == message_buttons::ok_cancel) shown = GTK_BUTTONS_OK_CANCEL;
    if (buttons == message_buttons::yes_no) shown = GTK_BUTTONS_YES_NO;
    // The text is passed through "%s" because GTK expects a printf format here; a message such as
    // "50% done" would otherwise be misread.
    GtkWidget* box =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, shown, "%s", utf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), utf8(caption).c_str());
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    const gint response = gtk_dialog_run(GTK_DIALOG(box));
    finish_dialog(box);
    switch (response) {
      case GTK_RESPONSE_OK:
        return message_answer::ok;
      case GTK_RESPONSE_YES:
        return message_answer::yes;
      case GTK_RESPONSE_NO:
        return message_answer::no;
      // Covers the Cancel button and the window's close button, whose response codes have no case
      // of their own.
      default:
        return refused;
    }
  } catch (...) {
    return refused;
  }
}

}  // namespace platform::os
