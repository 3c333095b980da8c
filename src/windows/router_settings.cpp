// "Router Settings": what port forwarding is for, then on request the router's report: its
// addresses and the ports it forwards. Its buttons forward and remove the session port for UDP
// and TCP and show the report again, so the router's real state is what the user sees.
#include <cstdio>
#include <cstring>

#include "app/gui.h"
#include "net/session.h"
#include "windows/network_windows.h"

namespace {

// Builds a dialog on gui_create and answers its buttons on gui_click. The build keeps each control
// in handler_slots under its slot number, and click tells the buttons apart by comparing the
// clicked rect with those entries, so gui_create has to come before any click. Forwarding and
// removing end by replaying a click on the query button, which refills the report. The router
// itself lives in net_session, so what it has found outlasts this window.
enum slot { report_slot, query_slot, forward_slot, port_slot, remove_slot, close_slot };

constexpr const char* explanation[] = {
    "Port forwarding is essential for you to be able",
    "to host a network session on your computer.",
    "",
    "Most home computers are behind routers, which",
    "can block incoming packets and disable your hosting.",
    "",
    "When you select Set Router on your Connect dialog",
    "you will create port forwarding for this game.",
    "",
    "In this dialog you can see the forwarded ports and",
    "remove them at the end of your game.",
    "",
    "Querying the router or set router for hosting session",
    "can take up to 10 seconds, please wait until complete.",
};

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  r->set_text(text);
  return r;
}

// A new gui_create starts over: the explanation replaces the last report and the port field shows
// 2502 again.
void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.8f, -0.75f, 0.8f, 1.08f, window_framed);
  w->set_title("Router Settings");
  gui_window* report = w->add_window();
  report->create(-0.75f, -0.25f, 0.75f, 0.95f, window_list_box);
  for (const char* line : explanation) report->list_add(line);
  w->handler_slots[report_slot] = report;
  w->handler_slots[query_slot] = add(w, -0.75f, -0.45f, -0.25f, -0.3f, rect_button, "Query Router");
  w->handler_slots[forward_slot] =
      add(w, -0.2f, -0.45f, 0.3f, -0.3f, rect_button, "Forward Ports");
  w->handler_slots[port_slot] = add(w, 0.35f, -0.45f, 0.75f, -0.3f, rect_input, "2502");
  w->handler_slots[remove_slot] =
      add(w, -0.2f, -0.65f, 0.3f, -0.5f, rect_button, "Remove Forwarding");
  w->handler_slots[close_slot] = add(w, 0.35f, -0.65f, 0.75f, -0.5f, rect_button, "Close");
}

// The router's report, or nothing when no router answers.
void query(gui_window* w) {
  // The search for the gateway runs only while the router is not ready; later queries reuse the
  // one found and just list its mappings again.
  upnp& router = net_session.router;
  if (!router.ready) router.find_gateway();
  auto* report = static_cast<gui_window*>(w->handler_slots[report_slot]);
  // The list is emptied before the outcome is known, so a query that fails leaves an empty box and
  // not an outdated report.
  report->list_clear();
  if (!router.ready) return;
  router.list_port_mappings();
  if (!router.listed) return;
  char line[256];
  report->list_add("Router Found");
  std::snprintf(line, sizeof line, "External IP - %s", router.external_address.c_str());
  report->list_add(line);
  std::snprintf(line, sizeof line, "Internal IP - %s", router.internal_client.c_str());
  report->list_add(line);
  report->list_add("");
  report->list_add("Forwarded Ports");
  // One row for each mapping. A row longer than 255 characters is cut by snprintf, which still
  // ends it with a null.
  for (const port_mapping& m : router.mappings) {
    std::snprintf(line, sizeof line, "%s - %s - %s - %s", m.internal_client.c_str(),
                  m.internal_port.c_str(), m.protocol.c_str(), m.description.c_str());
    report->list_add(line);
  }
}

// Goes through the handler as a user's click would. It needs select_rect to make the query button
// the clicked one; click then takes the query branch, which does not come back here.
void query_again(gui_window* w) {
  w->select_rect(static_cast<gui_rect*>(w->handler_slots[query_slot]));
  router_settings_handler(w, gui_click);
}

void click(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  upnp& router = net_session.router;
  // Read at each click, so the text now in the field is used, passed on as text without being
  // parsed here.
  const char* port = static_cast<gui_rect*>(w->handler_slots[port_slot])->text;
  if (r == w->handler_slots[query_slot]) {
    query(w);
  } else if (r == w->handler_slots[forward_slot]) {
    // The same text is given for both port arguments, so the port is not translated. UDP and TCP
    // are separate mappings and need a call each.
    router.add_port_mapping(port, "UDP", port, mapping_description);
    router.add_port_mapping(port, "TCP", port, mapping_description);
    query_again(w);
  } else if (r == w->handler_slots[remove_slot]) {
    router.remove_port_mapping(port, "UDP");
    router.remove_port_mapping(port, "TCP");
    query_again(w);
  } else if (r == w->handler_slots[close_slot]) {
    w->visible = false;
  }
}

}  // namespace

void router_settings_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    default:
      return;
  }
}
