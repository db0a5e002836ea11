// "Aplicativo": the version and its update row, signing this computer out, and quitting.
import { useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { textoDaFalha } from "../../core/conexao/api";
import { desconectarEsteComputador, fecharOApp, querDesconectar } from "../../core/preferencias/ajustes";
import { procurarAtualizacao } from "../../core/preferencias/atualizacao";
import { Icone } from "../comum/Icone";
import { LinhaDeBotao } from "./Linhas";
import { textoDaVersao } from "./regras";

export function SecaoDoAplicativo({ versao }: { versao: string }) {
  const [desconectando, setDesconectando] = useState(false);
  const [procurando, setProcurando] = useState(false);

  // The check reports by toast and never fails; the row only has to stay off while it runs.
  const procurar = async () => {
    setProcurando(true);
    await procurarAtualizacao(false);
    setProcurando(false);
  };

  const desconectar = async () => {
    if (desconectando || !(await querDesconectar())) return;
    setDesconectando(true);
    // Ends on the sign-in screen, which replaces the frame and this dialog with it.
    await desconectarEsteComputador().catch(() => setDesconectando(false));
  };

  return (
    <section className="ajustes-secao">
      <h3 className="ajustes-titulo">Aplicativo</h3>
      <LinhaDeBotao
        nome="atualizacao"
        icone="recarregar"
        titulo="Procurar atualização"
        explicacao={textoDaVersao(versao)}
        fim={procurando ? <span className="ajustes-girando" aria-hidden="true" /> : <Icone nome="seta" />}
        desabilitada={procurando}
        aoClicar={() => void procurar()}
      />
      <LinhaDeBotao
        nome="desconectar"
        icone="sair"
        titulo="Desconectar este computador"
        explicacao="Sai da conta aqui e apaga as conversas deste computador"
        perigo
        desabilitada={desconectando}
        aoClicar={() => void desconectar()}
      />
      <LinhaDeBotao
        nome="sair"
        icone="fechar"
        titulo="Fechar o Dovuro Zezirezov"
        explicacao="Encerra o app de vez (sem notificações até abrir de novo)"
        aoClicar={() => fecharOApp().catch((erro: unknown) => avisar("erro", textoDaFalha(erro)))}
      />
    </section>
  );
}
