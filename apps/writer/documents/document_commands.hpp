// The command-table actions of the documents area.
#pragma once

namespace kestova::writer {

class MainWindow;

namespace actions {

void open_file(MainWindow& w);        // file.open
void save(MainWindow& w);             // file.save
void save_template(MainWindow& w);    // file.saveastemplate
void open_url(MainWindow& w);         // file.openremote
void page_setup(MainWindow& w);       // lay.pagesetup
void load_styles(MainWindow& w);      // style.loadstyles
void autocorrect(MainWindow& w);      // tool.autocorrect
void autoformat(MainWindow& w);       // tool.autoformat

}  // namespace actions
}  // namespace kestova::writer
