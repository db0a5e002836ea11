// The "Configurações" dialog: profile, privacy, the window and start-up switches, notifications, conversations and
// the app itself. Everything is read afresh each time it opens and changed at once; there is no save button.
import { useState } from "react";
import { useEstado } from "../../core/comum/estado";
import type { CampoDePrivacidade, Lado } from "../../core/preferencias/privacidade";
import { telefoneFormatado } from "../../texto";
import { Avatar } from "../comum/Avatar";
import { Modal } from "../comum/Modal";
import { EditorDeExcecoes } from "./EditorDeExcecoes";
import { Privacidade } from "./Privacidade";
import { SecaoDaJanela } from "./SecaoDaJanela";
import { SecaoDeConversas } from "./SecaoDeConversas";
import { SecaoDeNotificacoes } from "./SecaoDeNotificacoes";
import { SecaoDoAplicativo } from "./SecaoDoAplicativo";
import { useDesktop } from "./useDesktop";
import { usePrivacidade } from "./usePrivacidade";
import "./ajustes.css";

function Perfil() {
  const eu = useEstado((e) => e.eu);
  return (
    <section className="ajustes-perfil" data-teste="perfil">
      <Avatar nome={eu?.name} url={eu?.avatarUrl} tamanho={64} />
      <span className="ajustes-nomes">
        <strong>{eu?.name}</strong>
        <small>@{eu?.username}</small>
        {eu?.phone && <small>{telefoneFormatado(eu.phone)}</small>}
      </span>
      <p className="ajustes-nota">Para mudar nome e foto, use o app no celular.</p>
    </section>
  );
}

export function Ajustes({ aoFechar }: { aoFechar: () => void }) {
  const desktop = useDesktop();
  const privacidade = usePrivacidade();
  const [editor, setEditor] = useState<{ campo: CampoDePrivacidade; lado: Lado } | null>(null);
  const regraDoEditor = editor && privacidade.privacidade?.rules[editor.campo];
  return (
    <>
      <Modal titulo="Configurações" onFechar={aoFechar} largura={540}>
        <Perfil />
        <Privacidade estado={privacidade} aoAbrirExcecoes={(campo, lado) => setEditor({ campo, lado })} />
        <SecaoDaJanela desktop={desktop} />
        <SecaoDeNotificacoes />
        <SecaoDeConversas />
        <SecaoDoAplicativo versao={desktop.versao} />
      </Modal>
      {/* After the dialog, not inside it: the dialog's glass would clip the editor's backdrop. */}
      {editor && regraDoEditor && (
        <EditorDeExcecoes
          lado={editor.lado}
          inicial={regraDoEditor[editor.lado]}
          aoSalvar={(lista) => privacidade.salvar(editor.campo, { [editor.lado]: lista })}
          aoFechar={() => setEditor(null)}
        />
      )}
    </>
  );
}
