// GUI input: hover, press, drag and release over the window trees (flat and as 3D rays), the
// keys, characters and wheel, the Esc chain and the pending list change.
#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;
namespace os = platform::os;

namespace {

constexpr int click_sound = 4;
constexpr int list_structure = 5;

// Only the flags are cleared. The window pointers beside them keep their values, so the key and
// character code tests a flag before it follows a pointer.
void clear_focus() {
  proxie.key_focus = proxie.edit_focus = proxie.list_change_pending = 0;
}

void show_cursor(gui_cursor c) {
  if (user_interface.hooks.set_cursor) user_interface.hooks.set_cursor(c);
}

// Clears the flag along with the shape, so gui::on_mouse_move restores the arrow once after
// leaving an edge and not on every move.
void restore_arrow() {
  show_cursor(gui_cursor::arrow);
  graphics_record.resize_cursor = false;
}

bool is_menu(const gui_window* w) {
  return w->kind == window_menu_bar || w->kind == window_drop_menu;
}

// A range test: the corner and edge kinds must stay consecutive in the enum, from rect_corner_tl
// to rect_edge_top.
bool is_resize(int k) {
  return k >= rect_corner_tl && k <= rect_edge_top;
}

}  // namespace

// Turns overlay coordinates into the window's own units. The inverse is only valid once pending
// transform changes are applied, hence the update first.
void gui_window::to_window(float x, float y) {
  if (dirty) update_transforms();
  const math::vector3 p = math::vec3_transform_coord(math::vector3{x, y, 0.0f}, screen_inverse);
  pointer_x = p.x;
  pointer_y = p.y;
}

// ---- hover ----

bool gui_window::hit_test(float x, float y) {
  hovered_rect = hovered_child = 0;
  // Children are tried from last to first because the last one is drawn on top. An ordinary window
  // that is hit ends the search, but a menu does not, so that menus further down still get the
  // call in which they open or close.
  for (int i = child_count - 1; i >= 0; --i) {
    gui_window* c = children[i];
    if (!c->visible || !c->hit_test(x, y)) continue;
    hovered_child = i + 1;
    if (!is_menu(c)) break;
  }
  // The window's own rects count only when no child is under the pointer.
  if (hovered_child == 0) {
    to_window(x, y);
    for (int i = rect_count - 1; i >= 0; --i) {
      if (!rects[i]->hover_test(pointer_x, pointer_y)) continue;
      hovered_rect = i + 1;
      const int k = rects[i]->kind;
      // The knob shares the four-way cursor with the corners. The second test relies on the
      // corners being consecutive in the enum.
      if (k == rect_knob || (k >= rect_corner_tl && k <= rect_corner_br)) {
        show_cursor(gui_cursor::size_all);
        graphics_record.resize_cursor = true;
      } else if (k == rect_edge_left || k == rect_edge_right) {
        show_cursor(gui_cursor::size_we);
        graphics_record.resize_cursor = true;
      } else if (k == rect_edge_bottom || k == rect_edge_top) {
        show_cursor(gui_cursor::size_ns);
        graphics_record.resize_cursor = true;
      }
      break;
    }
  }
  const bool hit = hovered_rect != 0 || hovered_child != 0;
  // Menus open by hovering: their rects show while the pointer hits the menu or a child and vanish
  // when it leaves. The frame's own visibility is left alone.
  if (is_menu(this))
    for (int i = 0; i < rect_count; ++i)
      if (rects[i]->kind != rect_menu_frame) rects[i]->visible = hit;
  return hit;
}

// ---- press ----

bool gui_window::on_mouse_down(float x, float y) {
  refresh();
  // Focus is dropped on the way down the tree and given again in the window that takes the press.
  // A successful child returns straight away, so no parent clears it afterwards.
  clear_focus();
  clicked_rect = 0;
  for (int i = child_count - 1; i >= 0; --i) {
    // Set before the call, because the child's press may run this window's handler, which can then
    // tell which child it came from.
    active_child = i + 1;
    if (children[i]->visible && children[i]->on_mouse_down(x, y)) return true;
  }
  to_window(x, y);
  // The scale at the moment of pressing is kept for resizing, which converts the pointer's
  // movement with it.
  press_scale_x = scale_x();
  press_scale_y = scale_y();
  press_x = x;
  press_y = y;
  active_child = 0;
  // A list box keeps its selection when the press lands on its scroll bar; other windows lose
  // theirs.
  if (kind != window_list_box) selected_item = 0;
  for (int i = rect_count - 1; i >= 0; --i) {
    gui_rect* r = rects[i];
    if (!r->contains(pointer_x, pointer_y)) continue;
    clicked_rect = i + 1;
    if (r->kind == rect_item) selected_item = i + 1;
    // Makes this window the target of typed characters. The buffer starts with the rect's present
    // text, so typing continues at its end.
    if (r->kind == rect_input) {
      selected_item = i + 1;
      proxie.edit_focus = 1;
      proxie.edit_window = this;
      if (std::strlen(r->text) < static_cast<std::size_t>(edit_capacity))
        std::snprintf(proxie.edit_buffer, sizeof proxie.edit_buffer, "%s", r->text);
    }
    break;
  }
  // With no rect under the pointer this returns false, and the caller goes on to the next window
  // below.
  return on_press();
}

// Moves a thumb by a step and settles it at once by writing the previous offset too, whereas a
// drag settles on release. The result stays on the track: 0.3 plus 0.1 on a track of 0.35 ends at
// 0.35.
void gui_window::thumb_step(gui_rect* thumb, float dx, float dy) {
  if (!thumb) return;
  thumb->offset_x = thumb->prev_offset_x =
      std::clamp(thumb->offset_x + dx, 0.0f, thumb->track_length);
  thumb->offset_y = thumb->prev_offset_y =
      std::clamp(thumb->offset_y + dy, 0.0f, thumb->track_length);
}

bool gui_window::on_press() {
  gui_rect* r = rect(clicked_rect);
  if (!r) return false;
  const bool list = kind == window_list_box, text = kind == window_text_box;
  if (list || text) {
    proxie.key_focus = 1;
    proxie.focus_window = this;
  }
  // At least 1, so that an empty list or text does not divide by zero below.
  const float items = static_cast<float>(std::max(1, list_count()));
  const float lines = static_cast<float>(std::max(1, text_lines));
  const float columns = static_cast<float>(std::max(1, text_columns));
  // The thumbs are found by position, counting from 1: the fifth rect of a list box, the seventh
  // and tenth of a text box. Code that builds these windows has to keep that order.
  gui_rect* v_thumb = list ? rect(5) : text ? rect(7) : nullptr;
  gui_rect* h_thumb = text ? rect(10) : nullptr;
  // One step stands for one item or line: a track of 0.6 with 12 items gives 0.05.
  const float v_step = v_thumb ? v_thumb->track_length / (list ? items : lines) : 0.0f;
  switch (r->kind) {
    case rect_up:
      thumb_step(v_thumb, 0.0f, v_step);
      break;
    case rect_down:
      thumb_step(v_thumb, 0.0f, -v_step);
      break;
    case rect_left:
      if (h_thumb) thumb_step(h_thumb, -h_thumb->track_length / columns, 0.0f);
      break;
    case rect_right:
      if (h_thumb) thumb_step(h_thumb, h_thumb->track_length / columns, 0.0f);
      break;
    case rect_track:
      // A list box has just the vertical track. In a text box the second rect is the horizontal
      // one, so any other track pressed there is vertical.
      if (v_thumb && (list || r != rect(2))) {
        const float top = v_thumb->y2 + v_thumb->offset_y;
        // A press above the thumb's top edge moves it five steps up, any other five steps down.
        thumb_step(v_thumb, 0.0f, (pointer_y > top ? 5.0f : -5.0f) * v_step);
      } else if (h_thumb) {
        const float right = h_thumb->x2 + h_thumb->offset_x;
        const float step = 5.0f * h_thumb->track_length / columns;
        thumb_step(h_thumb, pointer_x > right ? step : -step, 0.0f);
      } else if (kind == window_h_slider && rect_count >= 3) {
        // The slider's thumb is its third rect. It moves a tenth of the track towards the side of
        // its centre that was pressed.
        gui_rect* t = rects[2];
        const float centre = (t->x1 + t->x2) * 0.5f + t->offset_x;
        thumb_step(t, (pointer_x > centre ? 0.1f : -0.1f) * t->track_length, 0.0f);
      }
      break;
    case rect_pad:
      // The offset is the pointer's distance from the lower left corner, held within the pad. For
      // the next two seconds the wheel also goes to this window, which on_message allows while no
      // window has the key focus.
      r->offset_x = std::clamp(pointer_x - r->x1, 0.0f, r->x2 - r->x1);
      r->offset_y = std::clamp(pointer_y - r->y1, 0.0f, r->y2 - r->y1);
      proxie.focus_window = this;
      proxie.wheel_until = static_cast<std::int32_t>(proxie.clock_ms) + 2000;
      break;
    default:
      break;
  }
  refresh();
  // The window's own handler comes first, and the parent is told only without one. Pressing a
  // list's arrows or track is not a change of choice, so there only an item reports one; a track
  // press also counts as a drag because it moved the thumb.
  if (handler) {
    handler(this, gui_press);
  } else if (parent && parent->handler) {
    if (!list || r->kind == rect_item) parent->handler(parent, gui_child_changed);
    if (r->kind == rect_track) parent->handler(parent, gui_child_dragged);
  }
  // The press is used up even if no handler heard of it.
  return true;
}

// ---- drag ----

void gui_window::on_mouse_move(float x, float y) {
  refresh();
  // The loop lends active_child to each child in turn, so a handler run by a child's drag knows
  // the source. The child that was really pressed is put back afterwards.
  const int saved = active_child;
  for (int i = 0; i < child_count; ++i) {
    if (!children[i]->visible) continue;
    active_child = i + 1;
    // Every visible child gets the movement, but drag returns at once in a window without a
    // pressed rect.
    children[i]->on_mouse_move(x, y);
  }
  active_child = saved;
  to_window(x, y);
  // The floor keeps a window scaled to nothing from dividing by zero. A pointer movement of 0.1
  // with a screen scale of 1.5 and a world scale of 2 becomes 0.075 window units.
  const float wx = std::max(1e-6f, world_transform.m[0][0]);
  const float wy = std::max(1e-6f, world_transform.m[1][1]);
  const float dx = (x - press_x) * graphics_record.screen_scale_x / wx;
  const float dy = (y - press_y) * graphics_record.screen_scale_y / wy;
  drag(dx, dy);
  // Moving the reference along makes the next call measure only the new movement.
  press_x = x;
  press_y = y;
}

void gui_window::drag(float dx, float dy) {
  gui_rect* r = rect(clicked_rect);
  if (!r) return;
  float sx = scale_x(), sy = scale_y();
  float px = local_transform.m[3][0], py = local_transform.m[3][1];
  // A window without a base size counts as 1 wide or high, which keeps the divisions below
  // defined.
  const float w = base_width > 0.0f ? base_width : 1.0f;
  const float h = base_height > 0.0f ? base_height : 1.0f;
  const int k = r->kind;
  // A corner belongs to two edges, so it sets two of these flags and resizes both axes.
  const bool left = k == rect_edge_left || k == rect_corner_tl || k == rect_corner_bl;
  const bool right = k == rect_edge_right || k == rect_corner_tr || k == rect_corner_br;
  const bool bottom = k == rect_edge_bottom || k == rect_corner_bl || k == rect_corner_br;
  const bool top = k == rect_edge_top || k == rect_corner_tl || k == rect_corner_tr;
  switch (k) {
    case rect_title:
      // The movement is in window units and the position is not, so it is multiplied by the scale.
      set_position(px + dx * sx, py + dy * sy);
      break;
    case rect_h_thumb:
      r->offset_x = std::clamp(r->offset_x + dx, 0.0f, r->track_length);
      break;
    case rect_v_thumb:
      r->offset_y = std::clamp(r->offset_y + dy, 0.0f, r->track_length);
      break;
    case rect_pad:
      // Taken from the pointer's position and not summed from movements, so the mark meets the
      // pointer again after it has left the pad and come back.
      r->offset_x = std::clamp(pointer_x - r->x1, 0.0f, r->x2 - r->x1);
      r->offset_y = std::clamp(pointer_y - r->y1, 0.0f, r->y2 - r->y1);
      break;
    case rect_knob:
      // Moving right and moving up both raise the value. value_scale sets how far the pointer must
      // travel for the full range of 0 to 1.
      r->offset_x = std::clamp(r->offset_x + (dx + dy) * r->value_scale, 0.0f, 1.0f);
      break;
    default:
      if (is_resize(k)) {
        // dx, dy are in window units; the pointer moved dx * sx on screen.
        if (left) sx = std::max(0.5f, sx - dx * press_scale_x / w);
        if (right) sx = std::max(0.5f, sx + dx * press_scale_x / w);
        if (bottom) sy = std::max(0.5f, sy - dy * press_scale_y / h);
        if (top) sy = std::max(0.5f, sy + dy * press_scale_y / h);
        // The window moves by half the drag while its scale takes all of it. With width and scale
        // 1, a right edge dragged by 0.2 gives scale 1.2 and shifts the position by 0.1. scale_x
        // still returns the old scale here, since set_scale comes later.
        if (left || right) px += dx * scale_x() * 0.5f;
        if (bottom || top) py += dy * scale_y() * 0.5f;
        set_scale(sx, sy);
        set_position(px, py);
      }
      break;
  }
  // The handler must see the new layout, so the refresh comes before it.
  refresh();
  if (handler) {
    handler(this, gui_drag);
  } else if (parent && parent->handler) {
    parent->handler(parent, gui_child_dragged);
  }
}

// ---- release ----

void gui_window::on_click() {
  refresh();
  // No position is passed on release. Each visible window checks for itself whether it holds a
  // press.
  for (int i = 0; i < child_count; ++i)
    if (children[i]->visible) children[i]->on_click();
  gui_rect* r = rect(clicked_rect);
  if (!r) {
    clicked_rect = active_child = 0;
    restore_arrow();
    return;
  }
  switch (r->kind) {
    case rect_close:
      // The window is hidden before it is told of the closing. The test of visible further down
      // then keeps its handler from also receiving a click.
      visible = false;
      clear_focus();
      send(gui_close);
      break;
    case rect_maximize: {
      // Turning it on picks the largest scale at which both sides stay within 1.5 times the screen
      // scale: a 1 by 1 window with screen scales 1.5 and 1 gets min(2.25, 1.5) = 1.5. Turning it
      // off, or having no base size, gives 1.
      r->state = !r->state;
      float s = 1.0f;
      if (r->state && base_width > 0.0f && base_height > 0.0f)
        s = std::min(1.5f * graphics_record.screen_scale_x / base_width,
                     1.5f * graphics_record.screen_scale_y / base_height);
      set_scale(s, s);
      if (const gui_rect* body = first_rect_of_kind(rect_body)) {
        float px = local_transform.m[3][0], py = local_transform.m[3][1];
        // Pulls the window back if its body would pass the right or top edge of the screen. With a
        // screen scale of 1.5, a body reaching to 0.5 and a scale of 2, px is at most 0.5.
        px = std::min(px, graphics_record.screen_scale_x - body->x2 * s);
        py = std::min(py, graphics_record.screen_scale_y - body->y2 * s);
        set_position(px, py);
      }
      break;
    }
    case rect_check:
      r->state = !r->state;
      break;
    case rect_button:
    case rect_toggle:
      if (r->toggleable) r->state = !r->state;
      break;
    case rect_h_thumb:
      // The drag changed only the current offset; the release makes it the settled one.
      r->prev_offset_x = r->offset_x;
      break;
    case rect_v_thumb:
      r->prev_offset_y = r->offset_y;
      break;
    default:
      break;
  }
  refresh();
  if (handler && visible) {
    handler(this, gui_click);
    // Choosing an item closes the menu until hit_test shows its rects again on the next hover.
    if (is_menu(this) && r->kind == rect_menu_item)
      for (int i = 0; i < rect_count; ++i)
        if (rects[i]->kind != rect_menu_frame) rects[i]->visible = false;
  } else if (kind == window_drop_down && child_count > 0) {
    // The first child of a drop-down is its list. A click opens or closes it, and the key focus
    // follows, so the arrow keys work as soon as it is open.
    gui_window* list = children[0];
    list->visible = !list->visible;
    proxie.key_focus = list->visible;
    if (list->visible) proxie.focus_window = list;
  } else if (kind == window_list_box && parent && parent->kind == window_drop_down &&
             r->kind == rect_item) {
    if (gui_rect* field = parent->first_rect_of_kind(rect_field)) field->set_text(r->text);
    visible = false;
    // The choice is reported past the drop-down to the window that holds it. Return reaches this
    // code through on_key without a mouse press, so active_child is looked up here instead of
    // being taken from one.
    gui_window* grand = parent->parent;
    if (grand) {
      for (int i = 0; i < grand->child_count; ++i)
        if (grand->children[i] == parent) grand->active_child = i + 1;
      if (grand->handler) grand->handler(grand, gui_child_committed);
    }
  } else if (parent && parent->handler) {
    parent->handler(parent, gui_child_committed);
  }
  // The press ends here. Handlers above could still read clicked_rect and active_child, so these
  // must not be cleared earlier.
  clicked_rect = active_child = 0;
  restore_arrow();
}

// Sends the change and the commit together, as a press and release would. The child's index is
// looked up first because no press has set it.
void gui_window::notify_parent() {
  if (!parent) return;
  for (int i = 0; i < parent->child_count; ++i)
    if (parent->children[i] == this) parent->active_child = i + 1;
  if (parent->handler) {
    parent->handler(parent, gui_child_changed);
    parent->handler(parent, gui_child_committed);
  }
}

// ---- windows in 3D ----

bool gui_window::on_mouse_down_3d(const math::vector3& direction, const math::vector3& origin) {
  refresh();
  clear_focus();
  clicked_rect = 0;
  for (int i = child_count - 1; i >= 0; --i) {
    active_child = i + 1;
    if (children[i]->visible && children[i]->on_mouse_down_3d(direction, origin)) return true;
  }
  // pick_3d and the inverse below both need current matrices.
  if (dirty) update_transforms();
  active_child = 0;
  if (kind != window_list_box) selected_item = 0;
  for (int i = rect_count - 1; i >= 0; --i) {
    float distance = 0.0f;
    if (!rects[i]->pick_3d(origin, direction, world_transform, distance)) continue;
    // Kept so that drag_3d can follow the same point along later rays.
    pick_distance = distance;
    const math::vector3 p =
        math::vec3_transform_coord(origin + direction * distance, world_inverse);
    // The hit point is brought into window units and also becomes the reference for the first
    // drag.
    pointer_x = last_x = p.x;
    pointer_y = last_y = p.y;
    press_scale_x = scale_x();
    press_scale_y = scale_y();
    clicked_rect = i + 1;
    if (rects[i]->kind == rect_item) selected_item = i + 1;
    break;
  }
  return on_press();
}

void gui_window::drag_3d(const math::vector3& direction, const math::vector3& origin) {
  for (int i = 0; i < child_count; ++i)
    if (children[i]->visible) children[i]->drag_3d(direction, origin);
  if (clicked_rect == 0) return;
  // Uses the stored distance instead of picking again, so a drag carries on when the ray no longer
  // meets the rect.
  const math::vector3 p =
      math::vec3_transform_coord(origin + direction * pick_distance, world_inverse);
  pointer_x = p.x;
  pointer_y = p.y;
  // The points are already in window units, so the screen and world scaling of on_mouse_move is
  // not needed.
  const float dx = p.x - last_x, dy = p.y - last_y;
  last_x = p.x;
  last_y = p.y;
  drag(dx, dy);
}

// ---- the root record's input ----

gui_window& gui::tree_with_pointer() {
  // A separate window counts only if it exists and the pointer is in it. Without a match the main
  // overlay is used.
  if (app.external_map && app.mouse_in_external_map) return map_root;
  if (app.external_radar && app.mouse_in_external_radar) return radar_root;
  if (app.external_horiz && app.mouse_in_external_horiz) return horiz_root;
  return *this;
}

// Picks the tree under the pointer and converts pixels to its coordinates, which also become the
// shared cursor position.
gui_window& gui::pointer_tree(int px, int py, float& x, float& y) {
  gui_window& tree = tree_with_pointer();
  os::window* handle = &tree == &map_root     ? app.external_map
                       : &tree == &radar_root ? app.external_radar
                       : &tree == &horiz_root ? app.external_horiz
                                              : nullptr;
  if (handle) {
    const os::rect c = os::client_rect(handle);
    // At least 1, since a minimized window can have an empty client area.
    const float w = static_cast<float>(std::max(1, c.right - c.left));
    const float h = static_cast<float>(std::max(1, c.bottom - c.top));
    // Maps the client area to -1 to 1 with y upward: px 600 of 800 gives 0.5, and py 0 gives 1.
    x = 2.0f * static_cast<float>(px) / w - 1.0f;
    y = -(2.0f * static_cast<float>(py) / h - 1.0f);
    graphics_record.cursor_x = x;
    graphics_record.cursor_y = y;
    return tree;
  }
  proxie.screen_to_view(x, y, static_cast<float>(px), static_cast<float>(py));
  graphics_record.cursor_x = x;
  graphics_record.cursor_y = y;
  return *this;
}

bool gui::on_mouse_down(int px, int py) {
  if (!visible) return false;
  float x = 0.0f, y = 0.0f;
  gui_window& tree = pointer_tree(px, py, x, y);
  // Calls the base version, which takes converted coordinates; the one in this class takes pixels.
  const bool taken = tree.gui_window::on_mouse_down(x, y);
  if (&tree == this && active_child > 0 && children[active_child - 1]->kind == window_framed) {
    // A pressed framed window goes to the end of the child list, where it is drawn last and hit
    // first. active_child then has to follow it to its new place.
    bring_to_front(active_child - 1);
    active_child = child_count;
  }
  return taken;
}

void gui::on_mouse_move(int px, int py, int buttons) {
  if (!visible) return;
  float x = 0.0f, y = 0.0f;
  gui_window& tree = pointer_tree(px, py, x, y);
  // With the left button held the movement drags; otherwise it only updates the hover and the
  // cursor.
  if (buttons & os::mk_lbutton) {
    tree.gui_window::on_mouse_move(x, y);
  } else if (!tree.hit_test(x, y) && graphics_record.resize_cursor) {
    restore_arrow();
  }
}

void gui::on_mouse_up() {
  if (!visible) return;
  tree_with_pointer().on_click();
}

void gui::escape() {
  proxie.play_sound(click_sound);
  // When the overlay is hidden, Esc only brings it back, with the main menu if its handler is
  // registered.
  if (!visible) {
    visible = true;
    if (named(main_menu_handler_slot)) set_handler(named(main_menu_handler_slot));
    return;
  }
  for (int i = child_count - 1; i >= 0; --i) {
    if (children[i]->kind != window_framed) continue;
    gui_window* w = children[i];
    // Read before the handler runs, because closing may hide the window. Hidden framed windows met
    // on the way are deleted too, and the search stops after the first one that was showing.
    const bool was_visible = w->visible;
    if (w->handler) w->handler(w, gui_close);
    delete w;
    // Closes the gap in the child list. Going from the end down, the indices still to be visited
    // do not shift.
    std::copy(children + i + 1, children + child_count, children + i);
    --child_count;
    clear_focus();
    if (was_visible) return;
  }
  // Reached when no visible framed window was left to close: Esc then opens the quit dialog.
  if (gui_handler quit = named(quit_handler_slot)) open_dialog(quit);
}

void gui::on_message(std::uint32_t message, std::uintptr_t wparam) {
  switch (message) {
    case os::wm_keydown:
      if (static_cast<int>(wparam) == os::vk_escape)
        escape();
      else
        on_key(static_cast<int>(wparam));
      return;
    case os::wm_char: {
      const char c = static_cast<char>(wparam & 0xFF);
      if (proxie.edit_focus) {
        std::size_t n = std::strlen(proxie.edit_buffer);
        if (c == '\b') {
          if (n > 0) proxie.edit_buffer[n - 1] = '\0';
        } else if (n < static_cast<std::size_t>(edit_capacity)) {
          // Tab is stored as a line break. The length test above lets the terminator land at index
          // edit_capacity at the furthest, so the buffer needs one byte more than that.
          proxie.edit_buffer[n] = c == '\t' ? '\n' : c;
          proxie.edit_buffer[n + 1] = '\0';
        }
        // The window takes over the buffer after each character, so the text on screen keeps up
        // with the typing.
        if (proxie.edit_window) proxie.edit_window->copy_edit_buffer();
        proxie.play_sound(click_sound);
      } else if (proxie.key_focus && proxie.focus_window &&
                 proxie.focus_window->kind == window_list_box) {
        proxie.focus_window->list_key(static_cast<unsigned char>(c));
        // The parent is not told yet. Each key restarts the wait that handle_pending_list_change
        // watches.
        proxie.list_change_time = static_cast<std::int32_t>(proxie.clock_ms);
        proxie.list_change_pending = 1;
        proxie.play_sound(click_sound);
      }
      return;
    }
    case os::wm_mousewheel: {
      // The wheel's movement is a signed 16-bit value in the high word. Without the cast, a
      // backward notch of -120 would read as 65416 and count as forward.
      const bool forward = static_cast<std::int16_t>(os::high_word(wparam)) > 0;
      // With key focus the wheel acts as an up or down arrow. Without it, a notch goes to the pad
      // pressed last, as long as its two seconds have not run out.
      if (proxie.key_focus) {
        if (proxie.focus_window) {
          gui_window* f = proxie.focus_window;
          const int key = forward ? os::vk_up : os::vk_down;
          if (f->kind == window_list_box) {
            f->list_key(key);
            proxie.list_change_time = static_cast<std::int32_t>(proxie.clock_ms);
            proxie.list_change_pending = 1;
          } else {
            f->text_key(key);
          }
        }
      } else if (proxie.focus_window &&
                 proxie.wheel_until > static_cast<std::int32_t>(proxie.clock_ms)) {
        proxie.focus_window->send(forward ? gui_wheel_forward : gui_wheel_backward);
      }
      return;
    }
    default:
      return;
  }
}

void gui::on_key(int key) {
  // Return goes to the first that applies: the focused list or text, the input being edited, or
  // the front child window.
  if (key == os::vk_return) {
    if (proxie.key_focus && proxie.focus_window) {
      // Treats Return as the release of a click, so the highlighted choice is committed the same
      // way as with the mouse.
      proxie.focus_window->on_click();
      proxie.key_focus = 0;
    } else if (proxie.edit_focus && proxie.edit_window) {
      gui_window* e = proxie.edit_window;
      if (e->handler && e->visible) e->handler(e, gui_enter);
      // Ends the press, so the input is no longer highlighted through it.
      e->clicked_rect = 0;
      proxie.edit_focus = 0;
    } else if (gui_window* front = last_child(); front && front->handler && front->visible) {
      front->handler(front, gui_enter);
    }
    proxie.play_sound(click_sound);
    return;
  }
  const bool scroll_key = key == os::vk_prior || key == os::vk_next || key == os::vk_left ||
                          key == os::vk_up || key == os::vk_right || key == os::vk_down;
  if (!scroll_key || !proxie.key_focus || !proxie.focus_window) return;
  gui_window* f = proxie.focus_window;
  if (f->kind == window_list_box) {
    f->list_key(key);
    proxie.list_change_time = static_cast<std::int32_t>(proxie.clock_ms);
    proxie.list_change_pending = 1;
  } else if (f->kind == window_text_box) {
    f->text_key(key);
  }
  proxie.play_sound(click_sound);
}

// Delays the notice of a list choice until the keys have rested for more than 500 ms, so scrolling
// through a list does not run the parent's handler for each item. Keys at 1000 and 1300 ms lead to
// one notice after 1800.
void gui::handle_pending_list_change() {
  if (proxie.list_change_pending &&
      static_cast<std::int32_t>(proxie.clock_ms) - proxie.list_change_time > 500) {
    if (proxie.focus_window) proxie.focus_window->notify_parent();
    proxie.list_change_pending = 0;
  } else if (proxie.key_focus && proxie.focus_window && proxie.focus_window->parent) {
    // When the parent of the focused window is hidden, its keys stop reaching that window.
    proxie.key_focus = proxie.focus_window->parent->visible;
  }
}
