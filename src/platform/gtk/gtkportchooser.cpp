// The port chooser on GTK: a modal dialog with the port list (a tree view
// of two columns), the rate (a combo box with an entry: the common rates to
// pick, any number typed), the frame, the flow and the levels of DTR and
// RTS at connect. The list is asked for again every chooserrelistms while
// the dialog is open, so an adapter plugged in or pulled out shows.
#include "base/textconv.h"
#include "platform/gtk/gtkdesktop.h"
#include <cstdio>
#include <gtk/gtk.h>

namespace {

// Columns of the list store. The order must match the types given to gtk_list_store_new in
// chooseport, and colcount, being last, is their number. colname is text for the screen, while
// colchoice carries the port's name unaltered, so the two may differ for a name that is not valid
// UTF-8.
enum column { colname, coldescription, colpresent, colchoice, colcount };

struct named {
    const char* label;
    int value;
};
// In these tables a row's index is its position in the combo box, and the value beside it is what
// the line options store: 8 data bits is index 3, value 8. Rows can be reordered freely, but the
// first one is also the fallback of combo and comboval.
const named databitsnames[] = {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}};
const named paritynames[] = {
    {"无 (none)", int(paritykind::none)},   {"奇 (odd)", int(paritykind::odd)},
    {"偶 (even)", int(paritykind::even)},   {"标记 (mark)", int(paritykind::mark)},
    {"空格 (space)", int(paritykind::space)},
};
const named stopbitsnames[] = {{"1", 1}, {"2", 2}};
const named flownames[] = {
    {"无 (none)", int(flowkind::none)},
    {"RTS/CTS (rtscts)", int(flowkind::rtscts)},
    {"XON/XOFF (xonxoff)", int(flowkind::xonxoff)},
};
const named levelnames[] = {
    {"不变", int(linelevel::keep)}, {"有效 (on)", int(linelevel::on)}, {"无效 (off)", int(linelevel::off)},
};

// State of one open dialog, living on chooseport's stack. The widgets belong to the dialog and the
// lister to the caller, so nothing here is freed through these pointers.
struct chooser {
    GtkWidget* dialog = nullptr;
    GtkListStore* store = nullptr;
    GtkWidget* list = nullptr;
    GtkWidget* rate = nullptr;
    GtkWidget* databits = nullptr;
    GtkWidget* parity = nullptr;
    GtkWidget* stopbits = nullptr;
    GtkWidget* flow = nullptr;
    GtkWidget* dtr = nullptr;
    GtkWidget* rts = nullptr;
    GtkWidget* problem = nullptr;
    const portlister* rows = nullptr;
    std::vector<portrow> shown;   // what the list shows now
};

// Builds a combo box from a table and activates the row holding value. A value the table lacks
// activates row 0, and that row's value is then what OK reads back.
template <size_t count>
GtkWidget* combo(const named (&items)[count], int value) {
    GtkWidget* c = gtk_combo_box_text_new();
    int active = 0;
    for (size_t i = 0; i < count; i++) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c), items[i].label);
        if (items[i].value == value) active = int(i);
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(c), active);
    return c;
}

// The reverse of combo; it must be given the same table the box was built from. GTK answers -1
// when no row is active, which falls back to the first row's value.
template <size_t count>
int comboval(GtkWidget* c, const named (&items)[count]) {
    int i = gtk_combo_box_get_active(GTK_COMBO_BOX(c));
    return i >= 0 && size_t(i) < count ? items[i].value : items[0].value;
}

// The name of the selected row; "" when none is.
std::string selected(chooser& c) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(c.list));
    if (!gtk_tree_selection_get_selected(sel, &model, &it)) return "";
    gchar* name = nullptr;
    // Reads the raw name, not the displayed one, so that it compares equal to portrow names in
    // fill. The string is a copy made by GTK and has to be freed here.
    gtk_tree_model_get(model, &it, colchoice, &name, -1);
    std::string s = name ? name : "";
    g_free(name);
    return s;
}

// Fills the list from the lister and selects the row named want. A list
// that has not changed is left alone, so a row the user is moving to with
// the keys stays where it is.
void fill(chooser& c, const std::string& want) {
    std::vector<portrow> rows = (*c.rows)();
    // An empty shown list also stands for "never filled", so the first call always goes on to
    // build the rows.
    if (!c.shown.empty() && rows == c.shown) return;
    c.shown = rows;
    // Clearing drops the selection along with the rows, which is why the wanted name comes in as
    // an argument. If no new row bears it, the loop below selects nothing.
    gtk_list_store_clear(c.store);
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(c.list));
    for (const portrow& r : rows) {
        GtkTreeIter it;
        gtk_list_store_append(c.store, &it);
        // The row's name on screen as the file system's bytes allow; the
        // name chosen is kept as it came.
        gchar* shown = g_filename_display_name(r.name.c_str());
        // The store copies the strings, so the temporary from the conversion and the display name
        // need to last only for this call. The -1 ends the column list.
        gtk_list_store_set(c.store, &it, colname, shown, coldescription, gbktoutf8(r.description).c_str(),
                           colpresent, gboolean(r.present), colchoice, r.name.c_str(), -1);
        g_free(shown);
        if (r.name == want) gtk_tree_selection_select_iter(sel, &it);
    }
}

// Timer callback, run by the main loop inside gtk_dialog_run and so on the window thread. The
// selection is read before fill can clear it.
gboolean relist(gpointer data) {
    chooser& c = *static_cast<chooser*>(data);
    fill(c, selected(c));
    return G_SOURCE_CONTINUE;
}

GtkWidget* label(const char* text) {
    GtkWidget* l = gtk_label_new_with_mnemonic(text);
    gtk_label_set_xalign(GTK_LABEL(l), 1.0f);
    return l;
}

// Puts a label and its field in two neighbouring grid cells, so a second pair on the same line
// starts at left 2. Linking the label to the field is what lets its underlined letter move the
// focus there.
void row(GtkGrid* grid, int top, int left, const char* text, GtkWidget* w) {
    GtkWidget* l = label(text);
    gtk_label_set_mnemonic_widget(GTK_LABEL(l), w);
    gtk_grid_attach(grid, l, left, top, 1, 1);
    gtk_grid_attach(grid, w, left + 1, top, 1, 1);
    gtk_widget_set_hexpand(w, TRUE);
}

} // namespace

// The choice supplies the dialog's starting values and is written only when OK is accepted; on
// false it is as the caller passed it.
bool desktopplatform::chooseport(portchoice& choice, const portlister& rows) {
    modal m;
    chooser c;
    c.rows = &rows;
    c.dialog = gtk_dialog_new_with_buttons("选择串口", dialogowner(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                           "取消(_C)", GTK_RESPONSE_CANCEL, "确定(_O)", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(c.dialog), GTK_RESPONSE_OK);
    gtk_window_set_default_size(GTK_WINDOW(c.dialog), 640, 460);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(c.dialog));
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_set_spacing(GTK_BOX(box), 8);

    c.store = gtk_list_store_new(colcount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_STRING);
    c.list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c.store));
    // The tree view holds its own reference, so the store now lives as long as the view; c.store
    // stays usable until the dialog is destroyed.
    g_object_unref(c.store);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    // Binding "sensitive" to colpresent greys the text of a port that is not present; it does not
    // remove the row.
    GtkTreeViewColumn* col = gtk_tree_view_column_new_with_attributes("串口", text, "text", colname, "sensitive", colpresent, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(c.list), col);
    text = gtk_cell_renderer_text_new();
    col = gtk_tree_view_column_new_with_attributes("设备", text, "text", coldescription, "sensitive", colpresent, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(c.list), col);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    gtk_widget_set_vexpand(scroll, TRUE);
    gtk_container_add(GTK_CONTAINER(scroll), c.list);
    GtkWidget* ports = gtk_label_new_with_mnemonic("串口(_P)：");
    gtk_label_set_xalign(GTK_LABEL(ports), 0.0f);
    gtk_label_set_mnemonic_widget(GTK_LABEL(ports), c.list);
    gtk_box_pack_start(GTK_BOX(box), ports, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);

    c.rate = gtk_combo_box_text_new_with_entry();
    for (int32_t r : commonrates) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c.rate), std::to_string(r).c_str());
    // Set as text rather than picked from the list, so a current rate outside the common ones
    // shows too.
    gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(c.rate))), std::to_string(choice.baud).c_str());
    // Enter in the rate field triggers the dialog's default response, set to OK above.
    gtk_entry_set_activates_default(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(c.rate))), TRUE);
    c.databits = combo(databitsnames, choice.line.line.bytesize);
    c.parity = combo(paritynames, int(choice.line.line.parity));
    c.stopbits = combo(stopbitsnames, choice.line.line.stopbits);
    c.flow = combo(flownames, int(choice.line.line.flow));
    c.dtr = combo(levelnames, int(choice.line.dtr));
    c.rts = combo(levelnames, int(choice.line.rts));
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    row(GTK_GRID(grid), 0, 0, "波特率(_B)：", c.rate);
    row(GTK_GRID(grid), 0, 2, "数据位(_D)：", c.databits);
    row(GTK_GRID(grid), 1, 0, "校验(_Y)：", c.parity);
    row(GTK_GRID(grid), 1, 2, "停止位(_S)：", c.stopbits);
    row(GTK_GRID(grid), 2, 0, "流控(_F)：", c.flow);
    row(GTK_GRID(grid), 3, 0, "连接时 DTR(_T)：", c.dtr);
    row(GTK_GRID(grid), 3, 2, "连接时 RTS(_R)：", c.rts);
    gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);
    c.problem = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(c.problem), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), c.problem, FALSE, FALSE, 0);

    fill(c, choice.port);
    // Started once the list and store exist, since relist uses both; the id is kept to stop it
    // before c goes away.
    guint timer = g_timeout_add(chooserrelistms, relist, &c);
    gtk_widget_show_all(c.dialog);
    gtk_widget_grab_focus(c.list);
    bool ok = false;
    // Each refused OK shows its reason and runs the same dialog again, with everything entered
    // still in place.
    for (;;) {
        // Cancel, Esc and the close box all end here, leaving ok false.
        if (gtk_dialog_run(GTK_DIALOG(c.dialog)) != GTK_RESPONSE_OK) break;
        // Works on a copy, so a refused or cancelled dialog leaves choice alone and options
        // without a field here keep their values.
        lineoptions line = choice.line;
        line.line.bytesize = uint8_t(comboval(c.databits, databitsnames));
        line.line.parity = paritykind(comboval(c.parity, paritynames));
        line.line.stopbits = uint8_t(comboval(c.stopbits, stopbitsnames));
        line.line.flow = flowkind(comboval(c.flow, flownames));
        line.dtr = linelevel(comboval(c.dtr, levelnames));
        line.rts = linelevel(comboval(c.rts, levelnames));
        std::string port = selected(c);
        int32_t baud = 0;
        // The text belongs to the entry and must not be freed or kept past a change to it.
        const char* typed = gtk_entry_get_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(c.rate))));
        std::string problem = chooserproblem(port, typed, line, &baud);
        if (!problem.empty()) {
            gtk_label_set_text(GTK_LABEL(c.problem), gbktoutf8(problem).c_str());
            continue;
        }
        choice.port = port;
        choice.baud = baud;
        choice.line = line;
        ok = true;
        break;
    }
    // The timer must go first: it holds the address of c and would otherwise fire on destroyed
    // widgets and a dead stack object.
    g_source_remove(timer);
    gtk_widget_destroy(c.dialog);
    return ok;
}
