import logo from "../../assets/logo.png";
import { useEstado } from "../../core/comum/estado";
import { trazerConversasDoCelular } from "../../core/conta/historico";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { rotuloCtrl } from "../comum/modificador";
import { textoDoContador } from "../lista/filtros";

interface Props {
  naoLidas: number;
  arquivadas: boolean;
  aoMudarVista: (arquivadas: boolean) => void;
  aoAjustes?: () => void;
}

export function Trilho({ naoLidas, arquivadas, aoMudarVista, aoAjustes }: Props) {
  const eu = useEstado((e) => e.eu);
  const nome = eu?.name ?? "";
  const avatar = <Avatar nome={nome} url={eu?.avatarUrl} tamanho={34} />;
  return (
    <nav className="trilho vidro arrastavel">
      <img className="trilho-logo" src={logo} width={38} height={38} alt="Dovuro Zezirezov" draggable={false} />
      <button
        type="button"
        className={arquivadas ? "trilho-botao" : "trilho-botao ativo"}
        title="Conversas"
        onClick={() => aoMudarVista(false)}
      >
        <Icone nome="conversas" tamanho={22} />
        {naoLidas > 0 && (
          <span className="selo" data-teste="selo">
            {textoDoContador(naoLidas)}
          </span>
        )}
      </button>
      <button
        type="button"
        className={arquivadas ? "trilho-botao ativo" : "trilho-botao"}
        title="Arquivadas"
        onClick={() => aoMudarVista(true)}
      >
        <Icone nome="arquivo" tamanho={22} />
      </button>
      <span className="trilho-espaco" />
      <button
        type="button"
        className="trilho-botao"
        title="Trazer conversas do celular"
        onClick={() => void trazerConversasDoCelular()}
      >
        <Icone nome="celular" tamanho={22} />
      </button>
      {aoAjustes && (
        <button type="button" className="trilho-botao" title={`Configurações (${rotuloCtrl()},)`} onClick={aoAjustes}>
          <Icone nome="ajustes" tamanho={22} />
        </button>
      )}
      {aoAjustes ? (
        <button type="button" className="trilho-eu" title={nome} onClick={aoAjustes}>
          {avatar}
        </button>
      ) : (
        <span className="trilho-eu" title={nome}>
          {avatar}
        </span>
      )}
    </nav>
  );
}
