// mostrar_na_pasta against a file manager on the session bus: a stand-in that owns org.freedesktop.FileManager1
// and records what it was asked to show.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "apoio/comandos_de_teste.hpp"

namespace dz {
namespace {

namespace fs = std::filesystem;

constexpr const char* interfaceXml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startupId' direction='in'/></method>"
    "</interface></node>";

// Runs its own thread with a private main context, since the test thread is busy inside the
// command while the bus call has to be answered. The constructor waits until that thread knows
// whether it owns the name; callers must check ativo() before relying on the recorded requests.
class GerenciadorFalso {
 public:
  GerenciadorFalso() {
    std::promise<bool> pronto;
    auto futuro = pronto.get_future();
    fio_ = std::thread([this, &pronto] { rodar(pronto); });
    ativo_ = futuro.get();
  }
  ~GerenciadorFalso() {
    // laco_ is null when setup failed; the thread then finishes by itself and only needs joining.
    if (laco_) g_main_loop_quit(laco_);
    fio_.join();
  }
  bool ativo() const { return ativo_; }
  std::vector<std::string> pedidos() {
    std::lock_guard trava(mutex_);
    return pedidos_;
  }

 private:
  void rodar(std::promise<bool>& pronto) {
    GMainContext* contexto = g_main_context_new();
    // GDBus delivers method calls to the context that is the thread default at registration, so
    // this must precede the registration for the loop below to receive them.
    g_main_context_push_thread_default(contexto);
    GDBusConnection* barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(interfaceXml, nullptr);
    // Static because the connection keeps using the table after registration. The handlers capture
    // nothing and get the object through the user data pointer.
    static const GDBusInterfaceVTable tabela{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parametros,
           GDBusMethodInvocation* chamada, gpointer dados) {
          auto* eu = static_cast<GerenciadorFalso*>(dados);
          GVariantIter* uris = nullptr;
          const gchar* inicio = nullptr;
          // The iterator is ours to free, while the "&s" strings are borrowed from the message, so
          // each address is copied into pedidos_.
          g_variant_get(parametros, "(as&s)", &uris, &inicio);
          const gchar* uri = nullptr;
          {
            std::lock_guard trava(eu->mutex_);
            while (g_variant_iter_next(uris, "&s", &uri)) eu->pedidos_.emplace_back(uri);
          }
          g_variant_iter_free(uris);
          g_dbus_method_invocation_return_value(chamada, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    // The object is registered before the name is requested, so whoever finds the name also finds
    // something to answer.
    bool ok = barramento && g_dbus_connection_register_object(barramento, "/org/freedesktop/FileManager1",
                                                              no->interfaces[0], &tabela, this, nullptr, nullptr) > 0;
    if (ok) {
      GVariant* resposta = g_dbus_connection_call_sync(
          barramento, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.FileManager1", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      // Stays 0 if the request fails, which counts as not owning the name, just like a reply that
      // another program has it.
      guint32 codigo = 0;
      if (resposta) {
        g_variant_get(resposta, "(u)", &codigo);
        g_variant_unref(resposta);
      }
      ok = codigo == 1;  // primary owner
    }
    // Set before the promise is fulfilled, so the constructing thread sees the final value of
    // laco_ once get() returns.
    if (ok) laco_ = g_main_loop_new(contexto, FALSE);
    pronto.set_value(ok);
    if (laco_) {
      g_main_loop_run(laco_);
      g_main_loop_unref(laco_);
    }
    g_dbus_node_info_unref(no);
    if (barramento) g_object_unref(barramento);
    g_main_context_pop_thread_default(contexto);
    g_main_context_unref(contexto);
  }

  std::thread fio_;
  bool ativo_ = false;
  GMainLoop* laco_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> pedidos_;  // protected by mutex_
};

class GerenciadorTest : public teste::ComandosDeTeste {};

TEST_F(GerenciadorTest, AsksTheFileManagerToSelectTheFile) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  GerenciadorFalso gerenciador;
  if (!gerenciador.ativo()) GTEST_SKIP() << "the session bus already has a file manager";
  const fs::path arquivo = pasta.caminho() / "Meus arquivos" / "nota fiscal.pdf";
  teste::escreverArquivo(arquivo, "pdf");
  EXPECT_EQ(chamar("mostrar_na_pasta", {{"caminho", arquivo.string()}}), Resultado<Json>(nullptr));
  ASSERT_EQ(gerenciador.pedidos().size(), 1u);
  // The path must arrive as a file URI with its spaces escaped: "nota fiscal.pdf" becomes
  // "nota%20fiscal.pdf".
  EXPECT_EQ(gerenciador.pedidos()[0], "file://" + (pasta.caminho() / "Meus%20arquivos" / "nota%20fiscal.pdf").string());
}

}  // namespace
}  // namespace dz
