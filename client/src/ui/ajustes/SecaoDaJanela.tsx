// "Inicialização e janela": starting with the system and the window's preferences.
import { ehMac, nomeDoSistema } from "../comum/modificador";
import { LinhaDeChave } from "./Linhas";
import type { Desktop } from "./useDesktop";

export function SecaoDaJanela({ desktop }: { desktop: Desktop }) {
  const { prefs, comSistema, mudarComSistema, mudarPreferencia } = desktop;
  const mac = ehMac();
  // Unread preferences show on, as the host's defaults are, and cannot be changed.
  const lidas = prefs !== null;
  return (
    <section className="ajustes-secao">
      <h3 className="ajustes-titulo">Inicialização e janela</h3>
      <LinhaDeChave
        nome="comSistema"
        icone="raio"
        titulo={`Abrir junto com o ${nomeDoSistema()}`}
        explicacao="O app abre sozinho quando você liga o computador"
        ligada={comSistema}
        aoMudar={mudarComSistema}
      />
      <LinhaDeChave
        nome="abrirEscondido"
        icone="arquivo"
        titulo="Começar escondido"
        explicacao={
          mac
            ? "Ao abrir com o sistema, fica só no Dock e na barra de menus, sem abrir a janela"
            : "Ao abrir com o sistema, fica só na bandeja, sem abrir a janela"
        }
        ligada={prefs?.abrirEscondido ?? true}
        habilitada={lidas && comSistema}
        aoMudar={(valor) => mudarPreferencia("abrirEscondido", valor)}
      />
      <LinhaDeChave
        nome="fecharEsconde"
        icone="conversas"
        titulo="Continuar rodando ao fechar a janela"
        explicacao="As mensagens e notificações continuam chegando. Para sair de vez, use Sair no menu do ícone"
        ligada={prefs?.fecharEsconde ?? true}
        habilitada={lidas}
        aoMudar={(valor) => mudarPreferencia("fecharEsconde", valor)}
      />
      <LinhaDeChave
        nome="iconeBandeja"
        icone="celular"
        titulo={mac ? "Ícone na barra de menus" : "Ícone na bandeja"}
        explicacao={
          mac
            ? "Abre o app ou sai dele pelo ícone ao lado do relógio"
            : "Abre o app ou sai dele pelo ícone perto do relógio"
        }
        ligada={prefs?.iconeBandeja ?? true}
        habilitada={lidas}
        aoMudar={(valor) => mudarPreferencia("iconeBandeja", valor)}
      />
    </section>
  );
}
