// "Notificações": the desktop notifications and the new-message sound, kept on this computer.
import { useState } from "react";
import {
  definirNotificacoes,
  definirSom,
  notificacoesLigadas,
  somLigado,
  tocarSom,
} from "../../core/alertas/notificacoes";
import { LinhaDeChave } from "./Linhas";

export function SecaoDeNotificacoes() {
  const [notificacoes, setNotificacoes] = useState(notificacoesLigadas);
  const [som, setSom] = useState(somLigado);
  return (
    <section className="ajustes-secao">
      <h3 className="ajustes-titulo">Notificações</h3>
      <LinhaDeChave
        nome="notificacoes"
        icone="info"
        titulo="Notificações do sistema"
        explicacao="Avisa das mensagens novas quando a janela não está na frente"
        ligada={notificacoes}
        aoMudar={(ligadas) => {
          definirNotificacoes(ligadas);
          setNotificacoes(ligadas);
        }}
      />
      <LinhaDeChave
        nome="som"
        icone="som"
        titulo="Som de mensagem nova"
        explicacao="Toca quando chega mensagem em outra conversa com a janela aberta"
        ligada={som}
        aoMudar={(ligado) => {
          definirSom(ligado);
          setSom(ligado);
          // Lets the user hear what they turned on.
          if (ligado) tocarSom();
        }}
      />
    </section>
  );
}
