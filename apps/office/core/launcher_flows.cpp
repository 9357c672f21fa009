// The flows behind the folder menu, the sidebar's folder entries and encrypted document cards.
#include <openssl/crypto.h>

#include <vector>

#include "app_shell/child_processes.hpp"
#include "encryption.hpp"
#include "launcher.hpp"
#include "paste.hpp"

namespace kestova::shell {

namespace {

std::string prompt_text(kstv_ui_window* window, const char* title, const char* label, const std::string& initial) {
    std::vector<char> buffer(512, 0);
    int32_t length = 0;
    const kstv_result r =
        kstv_ui_prompt_text(window, title, label, initial.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()), &length);
    if (r != KSTV_OK || length <= 0) return {};
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

bool Launcher::ask_password(const char* title, const char* label, std::string& password) {
    char buffer[256] = {};
    int32_t length = 0;
    const kstv_result r = kstv_ui_prompt_password(window, title, label, buffer, sizeof buffer, &length);
    const bool answered = r == KSTV_OK && length > 0 && length < static_cast<int32_t>(sizeof buffer);
    if (answered) password.assign(buffer, static_cast<std::size_t>(length));
    OPENSSL_cleanse(buffer, sizeof buffer);
    return answered;
}

void Launcher::new_folder() {
    const char* title = spanish ? "Nueva carpeta" : "New folder";
    // A cancelled prompt still creates a folder, under the default name.
    const std::string name = prompt_text(window, title, spanish ? "Nombre de la carpeta:" : "Folder name:", title);
    const int index = folders.create_folder(name);
    if (index >= 0) open_folder(index);
    else repaint();
}

void Launcher::rename_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const std::string name = prompt_text(window, spanish ? "Renombrar carpeta" : "Rename folder",
                                         spanish ? "Nuevo nombre:" : "New name:",
                                         folders.records[static_cast<std::size_t>(index)].name);
    if (!name.empty() && folders.rename_folder(index, name)) {
        if (current_folder >= static_cast<int32_t>(folders.records.size())) current_folder = folders.permanent_index();
        if (folder_open) reload_folder_items();
    }
    repaint();
}

void Launcher::delete_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const FolderRecord record = folders.records[static_cast<std::size_t>(index)];
    if (record.permanent) return;
    const std::string text = spanish ? "Eliminar la carpeta \"" + record.name + "\" y todo su contenido?"
                                     : "Delete the folder \"" + record.name + "\" and all its contents?";
    bool yes = false;
    if (ask_yes_no) {
        yes = ask_yes_no(spanish ? "Eliminar carpeta" : "Delete folder", text);
    } else {
        const char* items[2] = {spanish ? "Si" : "Yes", "No"};
        yes = kstv_ui_list_dialog(window, text.c_str(), items, 2, 0, nullptr) == 0;
    }
    if (!yes) return;
    if (folders.delete_folder(index)) {
        if (current_folder == index || current_folder >= static_cast<int32_t>(folders.records.size())) {
            current_folder = folders.permanent_index();
            folder_open = false;
        }
        reload_folder_items();
    }
    repaint();
}

void Launcher::paste_into_open_folder() {
    if (current_folder < 0 || current_folder >= static_cast<int32_t>(folders.records.size())) return;
    const PasteResult result = paste_into_folder(folders.records[static_cast<std::size_t>(current_folder)].path);
    if (result.created > 0) {
        folders.reload();
        reload_folder_items();
        repaint();
    }
    if (result.failed > 0) {
        const std::string count = std::to_string(result.failed);
        message(spanish ? "Pegar" : "Paste",
                spanish ? count + (result.failed == 1 ? " elemento no se pudo pegar." : " elementos no se pudieron pegar.")
                        : count + (result.failed == 1 ? " item could not be pasted." : " items could not be pasted."),
                true);
    }
}

void Launcher::folder_menu(int32_t index, int32_t x, int32_t y) {
    const FolderRecord record = folders.records[static_cast<std::size_t>(index)];
    const kstv_ui_menu_item items[9] = {
        {spanish ? "Cortar" : "Cut", 5, 0},
        {spanish ? "Copiar" : "Copy", 6, 0},
        {spanish ? "Crear acceso directo" : "Create shortcut", 7, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {spanish ? "Renombrar" : "Rename", 1, 0},
        {record.encrypted ? (spanish ? "Desencriptar" : "Decrypt") : (spanish ? "Encriptar" : "Encrypt"),
         record.encrypted ? 3 : 2, 0},
        {spanish ? "Eliminar" : "Delete", 4, record.permanent ? KSTV_MENU_DISABLED : 0u},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {spanish ? "Propiedades" : "Properties", 8, 0}};
    switch (kstv_ui_show_context_menu(window, items, 9, x, y)) {
        case 5: copy_path_to_clipboard(record.path, true); break;
        case 6: copy_path_to_clipboard(record.path, false); break;
        case 7: create_desktop_shortcut(record.path, record.name); break;
        case 1: rename_folder(index); break;
        case 2: encrypt_folder(index); break;
        case 3: decrypt_folder(index); break;
        case 4: delete_folder(index); break;
        case 8: show_properties(record.path); break;
        default: break;
    }
}

void Launcher::encrypt_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const std::string folder = folders.records[static_cast<std::size_t>(index)].path;
    std::string password;
    if (!ask_password(spanish ? "Encriptar carpeta (AES-256)" : "Encrypt folder (AES-256)",
                      spanish ? "Contrasena (guardala: es la unica forma de abrirla):"
                              : "Password (keep it safe: the only way to unlock):",
                      password))
        return;
    const EncryptPass pass = encrypt_folder_files(folder, password);
    wipe(password);
    folders.reload();
    reload_folder_items();
    const char* caption = spanish ? "Encriptar" : "Encrypt";
    if (pass.encrypted > 0 && pass.failed == 0 && pass.marker_written) {
        message(caption, spanish ? "Carpeta encriptada con AES-256-GCM." : "Folder encrypted with AES-256-GCM.", false);
    } else if (pass.encrypted == 0 && pass.failed == 0) {
        message(caption, spanish ? "No habia archivos para encriptar." : "No files to encrypt.", false);
    } else {
        const std::string n = std::to_string(pass.failed);
        std::string text;
        if (pass.failed > 0)
            text = spanish ? n + (pass.failed == 1 ? " archivo no se pudo encriptar y sigue sin cifrar."
                                                   : " archivos no se pudieron encriptar y siguen sin cifrar.")
                           : n + (pass.failed == 1 ? " file could not be encrypted and stays unencrypted."
                                                   : " files could not be encrypted and stay unencrypted.");
        if (pass.encrypted > 0 && !pass.marker_written)
            text += std::string(text.empty() ? "" : " ") +
                    (spanish ? "No se pudo marcar la carpeta como encriptada." : "The folder could not be marked as encrypted.");
        message(caption, text, true);
    }
    repaint();
}

void Launcher::decrypt_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const std::string folder = folders.records[static_cast<std::size_t>(index)].path;
    std::string password;
    if (!ask_password(spanish ? "Desencriptar carpeta" : "Decrypt folder", spanish ? "Contrasena:" : "Password:",
                      password))
        return;
    const DecryptPass pass = decrypt_folder_files(folder, password);
    wipe(password);
    const char* caption = spanish ? "Desencriptar" : "Decrypt";
    if (pass.wrong_password) {
        message(caption, spanish ? "Contrasena incorrecta." : "Wrong password.", true);
        return;
    }
    folders.reload();
    reload_folder_items();
    if (!pass.listed) {
        message(caption, spanish ? "No se pudo leer la carpeta." : "The folder could not be read.", true);
    } else if (pass.failed > 0) {
        const std::string n = std::to_string(pass.failed);
        message(caption,
                spanish ? n + (pass.failed == 1 ? " archivo no se pudo desencriptar y sigue cifrado."
                                                : " archivos no se pudieron desencriptar y siguen cifrados.")
                        : n + (pass.failed == 1 ? " file could not be decrypted and stays encrypted."
                                                : " files could not be decrypted and stay encrypted."),
                true);
    }
    repaint();
}

void Launcher::open_encrypted_file(const std::string& path, FileKind kind) {
    std::string password;
    if (!ask_password(spanish ? "Abrir archivo cifrado" : "Open encrypted file", spanish ? "Contrasena:" : "Password:",
                      password))
        return;
    std::string copy;
    // Only copies this launcher handed to a program that has ended are removed; copies of earlier
    // runs are left to the system's clean-up of the private root.
    const bool ok = decrypt_to_temp_copy(path, password, copy, [this](const std::string& folder) {
        const auto it = open_copies.find(folder);
        if (it == open_copies.end() || app::child_running(it->second)) return false;
        open_copies.erase(it);
        return true;
    });
    wipe(password);
    if (!ok) {
        message(spanish ? "Abrir cifrado" : "Open encrypted",
                spanish ? "Contrasena incorrecta o archivo danado." : "Wrong password or corrupt file.", true);
        return;
    }
    const pid_t pid = launch_program(program_exe_for_kind(kind), copy);
    open_copies[parent_of(copy)] = pid;
}

}  // namespace kestova::shell
