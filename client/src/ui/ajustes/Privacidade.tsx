// "Privacidade": the three rules kept on the server, each with its mode and its exception buttons.
import { useState } from "react";
import type { CampoDePrivacidade, Lado, Modo, Regra } from "../../core/preferencias/privacidade";
import { Icone } from "../comum/Icone";
import { botoesDeExcecao, ROTULO_DO_MODO } from "./regras";
import { Seletor } from "./Seletor";
import type { EstadoDaPrivacidade } from "./usePrivacidade";

const CAMPOS: readonly { campo: CampoDePrivacidade; icone: string; titulo: string; pergunta: string }[] = [
  { campo: "photo", icone: "olho", titulo: "Foto do perfil", pergunta: "Quem vê a sua foto" },
  {
    campo: "groupAdd",
    icone: "grupo",
    titulo: "Grupos",
    pergunta: "Quem pode pôr você em grupos (os outros mandam convite)",
  },
  { campo: "calls", icone: "celular", titulo: "Chamadas", pergunta: "Quem pode ligar para você" },
];

const MODOS = Object.keys(ROTULO_DO_MODO) as Modo[];

interface PropsDaLinha {
  campo: CampoDePrivacidade;
  icone: string;
  titulo: string;
  pergunta: string;
  regra: Regra;
  salvar: EstadoDaPrivacidade["salvar"];
  aoAbrirExcecoes: (campo: CampoDePrivacidade, lado: Lado) => void;
}

function LinhaDaRegra({ campo, icone, titulo, pergunta, regra, salvar, aoAbrirExcecoes }: PropsDaLinha) {
  // The mode being saved shows at once; a refusal puts the saved one back.
  const [escolhido, setEscolhido] = useState<Modo | null>(null);
  const escolher = async (modo: Modo) => {
    setEscolhido(modo);
    await salvar(campo, { mode: modo });
    setEscolhido(null);
  };
  return (
    <div className="ajustes-linha ajustes-regra" data-regra={campo}>
      <Icone nome={icone} />
      <span className="ajustes-textos">
        <strong>{titulo}</strong>
        <small>{pergunta}</small>
        <span className="ajustes-excecoes">
          {botoesDeExcecao(regra).map(({ lado, rotulo }) => (
            <button
              key={lado}
              type="button"
              className="ajustes-excecao"
              data-lado={lado}
              onClick={() => aoAbrirExcecoes(campo, lado)}
            >
              {rotulo}
            </button>
          ))}
        </span>
      </span>
      <Seletor
        aria-label={titulo}
        value={escolhido ?? regra.mode}
        disabled={escolhido !== null}
        onChange={(evento) => void escolher(evento.target.value as Modo)}
      >
        {MODOS.map((modo) => (
          <option key={modo} value={modo}>
            {ROTULO_DO_MODO[modo]}
          </option>
        ))}
      </Seletor>
    </div>
  );
}

interface Props {
  estado: EstadoDaPrivacidade;
  aoAbrirExcecoes: (campo: CampoDePrivacidade, lado: Lado) => void;
}

export function Privacidade({ estado, aoAbrirExcecoes }: Props) {
  const { privacidade, falhou, salvar } = estado;
  // A failed read shows nothing at all: the rules stay as the server has them.
  if (falhou) return null;
  return (
    <section className="ajustes-secao" data-teste="privacidade">
      <h3 className="ajustes-titulo">Privacidade</h3>
      {privacidade === null ? (
        <p className="ajustes-nota">Carregando a privacidade…</p>
      ) : !privacidade.available ? (
        <p className="ajustes-nota">As novas opções de privacidade chegam em breve.</p>
      ) : (
        <>
          {CAMPOS.map(({ campo, ...textos }) => {
            const regra = privacidade.rules[campo];
            return (
              regra && (
                <LinhaDaRegra
                  key={campo}
                  campo={campo}
                  {...textos}
                  regra={regra}
                  salvar={salvar}
                  aoAbrirExcecoes={aoAbrirExcecoes}
                />
              )
            );
          })}
          <p className="ajustes-nota">“Minhas conversas” são as pessoas com quem você já tem conversa individual.</p>
        </>
      )}
    </section>
  );
}
